# One place for the project's warning flags. Every target of ours links
# capmon_warnings; CI turns the warnings into errors.
add_library(capmon_warnings INTERFACE)
target_compile_options(capmon_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  $<$<BOOL:${CAPMON_WARNINGS_AS_ERRORS}>:-Werror>)
target_compile_features(capmon_warnings INTERFACE cxx_std_20)
# Every target links this, so the hardening flags (cmake/Hardening.cmake)
# reach them all from here.
target_link_libraries(capmon_warnings INTERFACE capmon_hardening)
