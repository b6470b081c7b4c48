# shellcheck shell=bash
# Sourced by the scripts that build a tree of their own (test.sh, fuzz.sh, package-check.sh).
#
# lld_linked: CMake arguments that link a tree's programs with lld when it is installed, about four
# times faster than the default linker on the test programs. The trees that are only tested use it;
# the package keeps Debian's usual linker.
# shellcheck disable=SC2034 # read by the scripts that source this file
lld_linked=(-DCMAKE_EXE_LINKER_FLAGS= -DCMAKE_MODULE_LINKER_FLAGS=)
if command -v ld.lld >/dev/null; then
    lld_linked=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
fi
#
# configure_tree TREE [CMAKE ARGUMENTS...]
# Configures TREE from the project's folder with every warning an error (these are the project's own
# check trees; a person's build only warns), with Ninja when it is installed (a tree that exists
# keeps the generator it was made with), and compiles through ccache when it is installed, so that
# a tree removed and made again in the same place reuses what was compiled before. ccache keeps its
# cache where it usually does (~/.cache/ccache, or CCACHE_DIR). CMake's warnings and errors are shown.
configure_tree() {
    local tree="$1"
    shift
    local arguments=(-S . -B "$tree" -DKZR_WARNINGS_AS_ERRORS=ON)
    if [ ! -f "$tree/CMakeCache.txt" ] && command -v ninja >/dev/null; then
        arguments+=(-G Ninja)
    fi
    # ccache in its depend mode: on a miss it hashes the dependency file the compiler writes anyway,
    # instead of running the preprocessor once more, which costs about a tenth of a cold build.
    if command -v ccache >/dev/null; then
        arguments+=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_DEPEND=true;CCACHE_INODECACHE=true;CCACHE_SLOPPINESS=pch_defines,time_macros;ccache")
    else
        arguments+=(-UCMAKE_CXX_COMPILER_LAUNCHER)
    fi
    cmake "${arguments[@]}" "$@" >/dev/null
}
