// The scan paths this machine has, by the tests' own look at the build and the
// processor rather than the library's report, so that a path the library
// wrongly calls unsupported fails the tests that loop over paths instead of
// being skipped by them.
#pragma once

#include <string>
#include <vector>

#include "exprlex/exprlex.hpp"

namespace machine_paths {

using exprlex::detail::scan_path;

// Whether the build has the path's code and the processor its instructions.
inline bool has(scan_path path) {
    switch (path) {
        case scan_path::plain:
        case scan_path::blocks: return true;
        case scan_path::sse2:
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
            return true;
#elif defined(__wasm_simd128__) && defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case scan_path::avx2:
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                   __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#else
            return false;
#endif
    }
    return false;
}

inline const char* name(scan_path path) {
    switch (path) {
        case scan_path::plain: return "plain";
        case scan_path::blocks: return "blocks";
        case scan_path::sse2: return "sse2";
        case scan_path::avx2: return "avx2";
    }
    return "?";
}

// The paths of this machine, the plain one first when with_plain.
inline std::vector<scan_path> on_this_machine(bool with_plain = false) {
    std::vector<scan_path> paths;
    for (const scan_path path :
         {scan_path::plain, scan_path::blocks, scan_path::sse2, scan_path::avx2}) {
        if (has(path) && (with_plain || path != scan_path::plain)) {
            paths.push_back(path);
        }
    }
    return paths;
}

// Empty when the library reports the path supported; else what it gets wrong.
inline std::string unsupported(scan_path path) {
    if (exprlex::detail::path_supported(path)) {
        return {};
    }
    return std::string("the library reports the ") + name(path) +
           " path unsupported on a machine that has it";
}

// Makes a path the one new scanners and tokenizers take, for as long as it
// lives, then the one before again; refused is false when set_scan_path took it.
class taken {
  public:
    explicit taken(scan_path path)
        : before_(exprlex::detail::default_scan_path()),
          refused_(!exprlex::detail::set_scan_path(path) ||
                   exprlex::detail::default_scan_path() != path) {}
    ~taken() { exprlex::detail::set_scan_path(before_); }
    taken(const taken&) = delete;
    taken& operator=(const taken&) = delete;
    bool refused() const { return refused_; }

  private:
    scan_path before_;
    bool refused_;
};

}  // namespace machine_paths
