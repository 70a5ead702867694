// Plain values that the public classes and the backends share: a place, a
// size, and the file dialogs' options.
#pragma once

#include <cstdint>
#include <initializer_list>

struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TRect&) const = default;
};

struct TSize {
    int Width = 0, Height = 0;
    bool operator==(const TSize&) const = default;
};

enum TOpenOption : std::uint8_t {
    ofOverwritePrompt,   // ask before choosing an existing file
    ofHideReadOnly,      // no read-only check box (the Qt dialog has none anyway)
    ofNoChangeDir,       // keep the current folder after a confirmed dialog
    ofFileMustExist,     // refuse a name that designates no file
    ofEnableSizing,
};

// A set of TOpenOption.
class TOpenOptions {
public:
    constexpr TOpenOptions() = default;
    constexpr TOpenOptions(std::initializer_list<TOpenOption> options) {
        for (TOpenOption o : options) bits_ |= Bit(o);
    }
    constexpr bool Contains(TOpenOption o) const { return (bits_ & Bit(o)) != 0; }
    constexpr bool operator==(const TOpenOptions&) const = default;

private:
    static constexpr std::uint32_t Bit(TOpenOption o) { return 1u << static_cast<unsigned>(o); }
    std::uint32_t bits_ = 0;
};
