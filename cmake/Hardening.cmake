# Hardening as Debian builds its packages (dpkg-buildflags, hardening=+all):
# stack protector, stack clash protection, control-flow protection, fortified
# libc calls, full RELRO with immediate binding, position-independent
# executables. The sanitizer builds go without: their runtimes bring their own
# checks and some of these flags get in their way.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

string(FIND "${CMAKE_CXX_FLAGS}" "-fsanitize" capmon_sanitizer_at)
if(capmon_sanitizer_at EQUAL -1)
  set(capmon_hardening_default ON)
else()
  set(capmon_hardening_default OFF)
endif()
option(CAPMON_HARDENING "Build with the hardening flags of Debian's packages"
  ${capmon_hardening_default})

add_library(capmon_hardening INTERFACE)
if(CAPMON_HARDENING)
  # _FORTIFY_SOURCE works only when optimising; glibc warns (an error with
  # -Werror) when it is set at -O0, so the debug build goes without it.
  target_compile_options(capmon_hardening INTERFACE
    -fstack-protector-strong -fstack-clash-protection -fcf-protection
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  target_link_options(capmon_hardening INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
