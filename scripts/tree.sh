# shellcheck shell=bash
# Sourced by the scripts that build a tree of their own (test.sh, fuzz.sh, package-check.sh).
#
# configure_tree TREE [CMAKE ARGUMENTS...]
# Configures TREE from the project's folder with Ninja when it is installed (a tree that exists
# keeps the generator it was made with), and compiles through ccache when it is installed, so that
# a tree removed and made again in the same place reuses what was compiled before. ccache keeps its
# cache where it usually does (~/.cache/ccache, or CCACHE_DIR). CMake's warnings and errors are shown.
configure_tree() {
    local tree="$1"
    shift
    local arguments=(-S . -B "$tree")
    if [ ! -f "$tree/CMakeCache.txt" ] && command -v ninja >/dev/null; then
        arguments+=(-G Ninja)
    fi
    # ccache in its depend mode: on a miss it hashes the dependency file the compiler writes anyway,
    # instead of running the preprocessor once more, which costs about a tenth of a cold build.
    if command -v ccache >/dev/null; then
        arguments+=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_DEPEND=true;ccache")
    else
        arguments+=(-UCMAKE_CXX_COMPILER_LAUNCHER)
    fi
    cmake "${arguments[@]}" "$@" >/dev/null
}
