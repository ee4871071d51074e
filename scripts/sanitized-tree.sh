# Sourced by scripts/test --sanitize and scripts/fuzz: the one sanitized build
# tree both use. It is built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and libFuzzer's coverage in every object, so the
# sanitized unit tests and the fuzz targets share the build of the program's
# code instead of compiling it twice. It is a Debug tree (assertions on),
# optimised as far as the sanitizers advise (-O1), which runs the fuzz targets
# several times faster than unoptimised code.
#
#   configure_sanitized_tree ROOT BUILD
configure_sanitized_tree() {
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
          -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
          -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 \
          -DVOXLANE_BUILD_TESTS=ON -DVOXLANE_BUILD_FUZZERS=ON >/dev/null
}
