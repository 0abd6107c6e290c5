# Sanitizer and fuzzing builds, chosen when configuring:
#   -DCHAT_SANITIZE=address,undefined   AddressSanitizer and UndefinedBehaviorSanitizer
#   -DCHAT_SANITIZE=thread              ThreadSanitizer
#   -DCHAT_FUZZ=ON                      libFuzzer targets under fuzz/ (clang only)
# Each goes into a build folder of its own (the Makefile uses build-asan, build-tsan, build-fuzz):
# instrumented and plain objects must not mix.
set(CHAT_SANITIZE "" CACHE STRING "Sanitizers for every target: address,undefined or thread")
option(CHAT_FUZZ "Build the libFuzzer targets under fuzz/ (needs clang)" OFF)

if(CHAT_SANITIZE)
  set(chat_sanitize_flags -fsanitize=${CHAT_SANITIZE} -fno-omit-frame-pointer)
  if(CHAT_SANITIZE MATCHES "undefined")
    # A report that only prints would pass the tests; every finding must fail them.
    list(APPEND chat_sanitize_flags -fno-sanitize-recover=undefined)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis over the instrumented code warns of "maybe uninitialized" inside
    # libstdc++ (std::regex) where the plain build finds nothing; the plain build keeps the warning.
    list(APPEND chat_sanitize_flags -Wno-maybe-uninitialized)
    if(CHAT_SANITIZE MATCHES "thread")
      # GCC says ThreadSanitizer does not model the standalone fences in libstdc++'s and Asio's
      # headers. That can only hide a race, never invent one; the plain build keeps the warning.
      list(APPEND chat_sanitize_flags -Wno-tsan)
    endif()
  endif()
  add_compile_options(${chat_sanitize_flags})
  add_link_options(-fsanitize=${CHAT_SANITIZE})
endif()

if(CHAT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CHAT_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage for every library the targets reach; the fuzzer's main comes in at the targets' link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
