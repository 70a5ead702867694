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

// Declares the table `Table` from LIST(X), which calls X(name, real, type)
// once an entry, and makes it the table in force (TSysCalls, SysCalls()).
// Each entry is written once, so none can be left out of ForEach or Reset.
#define R2Q_SYSCALL_ENTRY(name, real, ...) TSysCall<__VA_ARGS__> name{#name, real};
#define R2Q_SYSCALL_NAME(name, real, ...) , name
#define R2Q_SYSCALL_TABLE(Table, LIST)                                                    \
    struct Table {                                                                        \
        LIST(R2Q_SYSCALL_ENTRY)                                                           \
        template <class F>                                                                \
        void ForEach(F&& f) {                                                             \
            ForEachSysCall(f LIST(R2Q_SYSCALL_NAME));                                     \
        }                                                                                 \
        /* Every entry back to the system's own call. */                                  \
        void Reset() {                                                                    \
            ForEach([](auto& entry, auto) { entry.Reset(); });                            \
        }                                                                                 \
    };                                                                                    \
    using TSysCalls = Table;                                                              \
    /* The table in force. */                                                             \
    TSysCalls& SysCalls()
