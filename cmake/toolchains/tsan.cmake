# Native code under the thread sanitizer.
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_CXX_FLAGS_INIT "-O1 -fno-omit-frame-pointer -fsanitize=thread")
