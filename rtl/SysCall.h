// One entry of a system-call table: its name, the call in force and the
// system's own, so that a test can swap any call by name and put all back.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

template <class Fn>
struct TSysCall;

template <class R, class... A>
struct TSysCall<R(A...)> {
    using TFunction = R(A...);

    const char* name;
    TFunction* real;
    TFunction* call = real;

    R operator()(A... a) const { return call(a...); }
    TSysCall& operator=(TFunction* f) {
        call = f;
        return *this;
    }
    void Reset() { call = real; }
};

// f(entry, index) for every entry, the index a compile-time constant, so
// that a recorder can give each entry a wrapper of its own.
template <class F, class... E>
void ForEachSysCall(F&& f, E&... entries) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(entries, std::integral_constant<std::size_t, I>{}), ...);
    }(std::index_sequence_for<E...>{});
}
