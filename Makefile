# Front door: every target installs what is missing first, so each works on a
# fresh Debian 12 machine.
PRESET ?= dev
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: all deps configure build check test run asan tsan bench e2e format clean

all: build

deps:
	bash scripts/install-deps

configure: deps
	cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

# Every test in the debug build, again under the address and undefined-behaviour
# sanitizers, and the Qt-free threaded libraries under the thread sanitizer.
test: deps
	$(MAKE) check PRESET=dev
	$(MAKE) check PRESET=asan
	$(MAKE) check PRESET=tsan
	$(MAKE) hardening

# The release program carries the hardening flags, fortified calls included
# (the debug build's own check in ctest cannot have those: they need -O).
.PHONY: hardening
hardening: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target capmon
	tests/hardening/check-hardening build/release/src/ui/capmon \
	  build/release/src/hidlib/libcapmon_hidlib.a --fortified

check: build
	ctest --preset $(PRESET) -j $(JOBS)

# The program alone, optimised, with only the packages that building and
# running it need: what make run, make install and make package use.
APP_DIR := build/app
.PHONY: app install package package-test screenshot icons
app:
	bash scripts/install-deps run
	cmake --preset app
	cmake --build --preset app -j $(JOBS)

# The display is checked first, before anything is installed or built.
run:
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display (DISPLAY is not set); run it from a desktop session," \
	       "or try: xvfb-run make run"; exit 1; \
	fi
	$(MAKE) app
	$(APP_DIR)/src/ui/capmon --simulate

# Installs what make app built; it builds nothing, so that "sudo make install"
# leaves no files of root's in the build tree.
PREFIX ?= /usr/local
install:
	@[ -x $(APP_DIR)/src/ui/capmon ] || { echo "make install: nothing built yet; run make app first"; exit 1; }
	cmake --install $(APP_DIR) --prefix $(PREFIX)

# build/app/capmon_<version>-1_<arch>.deb
package: app
	cmake --build --preset app --target package

# Builds the package, installs it on this machine and runs the installed
# capmon (as CI does; needs root or sudo).
package-test: package
	bash scripts/package-test

# docs/screenshot.png, as the README shows it: the running window on a virtual
# display.
screenshot: deps
	$(MAKE) app
	bash scripts/screenshot docs/screenshot.png 8 $(APP_DIR)/src/ui/capmon

# The PNG icons from packaging/capmon.svg.
icons: deps
	bash scripts/icons

asan:
	$(MAKE) check PRESET=asan

tsan:
	$(MAKE) check PRESET=tsan

# Every benchmark ten times, in random order, so that a busy moment of a
# shared machine spreads over all of them instead of skewing one; compare
# medians. BENCH_ARGS replaces these options.
BENCH_ARGS ?= --benchmark_enable_random_interleaving=true --benchmark_repetitions=10 \
	--benchmark_min_time=0.05 --benchmark_report_aggregates_only=true
# Then the chart against Qt Charts, and the whole program on Xvfb
# (bench/README.md; LIVE_SECONDS per run, about six minutes at 30).
LIVE_SECONDS ?= 30
bench:
	$(MAKE) build PRESET=release
	build/release/bench/capmon_bench $(BENCH_ARGS)
	build/release/bench/capmon_memo_bench $(BENCH_ARGS)
	build/release/bench/capmon_chart_vs_qtcharts
	bench/live-table build/release/src/ui/capmon $(LIVE_SECONDS)
	xvfb-run -a bash bench/record-cpu.sh build/release/src/ui/capmon \
	  build/release/tests/record/record_check 8000 20 2

# The real HID stack in a qemu guest: a USB gadget board on dummy_hcd, udev,
# hidapi, Xvfb. Downloads Debian's kernel image into build/e2e once.
e2e: build
	PRESET=$(PRESET) JOBS=$(JOBS) bash tests/e2e/run-all

# Every fuzzer for FUZZ_SECONDS each (clang's libFuzzer, the fuzz preset),
# starting from its seeds in fuzz/corpus/NAME; what it finds that is new
# stays in build/fuzz/corpus/NAME, a failing input in build/fuzz/.
FUZZ_SECONDS ?= 60
FUZZERS := report_path event_handler report_descriptor windows1252
.PHONY: fuzz
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	@for f in $(FUZZERS); do \
	  mkdir -p build/fuzz/corpus/$$f; \
	  build/fuzz/fuzz/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
	    -artifact_prefix=build/fuzz/fuzz_$$f- build/fuzz/corpus/$$f fuzz/corpus/$$f \
	    >build/fuzz/fuzz_$$f.log 2>&1 || { tail -n 40 build/fuzz/fuzz_$$f.log; exit 1; }; \
	  echo "fuzz: $$f: $$(sed -n 's/^stat::number_of_executed_units: *//p' build/fuzz/fuzz_$$f.log)" \
	    "inputs in $(FUZZ_SECONDS) s, nothing found"; \
	done

# The whole program on an X server (Xvfb) with the simulated board, checked
# from inside; prints one summary line. Not part of `make test`.
SOAK_SECONDS ?= 600
SOAK_HZ ?= 8000
.PHONY: soak
soak:
	$(MAKE) configure PRESET=release
	cmake --build --preset release -j $(JOBS) --target capmon_soak
	xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
	  build/release/tests/soak/capmon_soak --seconds $(SOAK_SECONDS) --hz $(SOAK_HZ)

format:
	find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format -i

clean:
	rm -rf build
