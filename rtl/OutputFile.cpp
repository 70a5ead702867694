// TOutputFile, written once for every system: buffering, the temporary's
// name and the create-and-retry loop, when to write in place (counted first,
// written the second time), the order of the commit and the clean-up. The
// system's part is behind rtl/FileIO.h.
//
// Its states, and the calls that move it on:
//
//   constructor --+--> Writing ------------------------ Commit --> Committed
//                 |    (a temporary, later put in place)
//                 +--> Counting -- WriteAgain --> Writing -- Commit --> Committed
//                      (in place: only counted)  (in place)
//   a call that raises ----------------------------------------> Failed
//   destructor, from any state but Committed: the former file as it was
//   (the temporary removed; an append cut back where only our bytes follow).
//
// Reserve: Counting or Writing. WriteAgain: Counting (true) or Writing
// (false, nothing done). Commit: Writing. Any other call raises
// std::logic_error and changes nothing: a caller's fault, not the system's.
#include "rtl/OutputFile.h"

#include "rtl/FileIO.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>

namespace {

std::string RandomSuffix() {
    static std::atomic<unsigned> counter{0};
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::mt19937 gen(std::random_device{}() ^ (counter++ * 2654435761u));
    std::string suffix(6, '0');
    for (char& c : suffix)
        c = kDigits[gen() % 36];
    return suffix;
}

constexpr int kNameAttempts = 100;
// How much written output waits before the disk is asked to take it.
constexpr std::uint64_t kWriteBackStep = std::uint64_t{8} << 20;

}  // namespace

// The bytes not yet handed to the system: one block, grown only for a
// single reservation larger than it.
class TWriteBuffer {
public:
    // Room for n more bytes at the end; Added(n) then counts them in.
    char* Room(std::size_t n) {
        if (size_ + n > capacity_) {
            std::size_t capacity = capacity_ ? capacity_ * 2 : TOutputFile::kBufferSize;
            if (capacity < size_ + n)
                capacity = size_ + n;
            std::unique_ptr<char[]> grown(new char[capacity]);
            if (size_)
                std::memcpy(grown.get(), data_.get(), size_);
            data_ = std::move(grown);
            capacity_ = capacity;
        }
        return data_.get() + size_;
    }
    void Added(std::size_t n) { size_ += n; }
    char* Data() const { return data_.get(); }
    std::size_t Size() const { return size_; }
    void Resize(std::size_t size) { size_ = size; }
    void Clear() { size_ = 0; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
};

enum class TOutputState { Counting, Writing, Committed, Failed };

// Members go in reverse order: the file is closed before the place removes
// a temporary that was never put in place (Windows cannot delete an open file).
struct TOutputFile::Impl {
    explicit Impl(const AnsiString& fileName) : place(fileName) {}
    ~Impl() {
        if (appendFrom && state != TOutputState::Committed && !appendSettled)
            CutBackIfOnlyOurs();
        if (appendFrom)
            place.ForgetCutBack();  // before the file closes
    }

    TOutputPlace place;
    TOutputKind kind = TOutputKind::NewFile;
    TFileIdentity target;  // what Check found there
    TFileHandle file;  // the temporary, or the output itself in place
    TWriteBuffer buffer;
    TOutputState state = TOutputState::Writing;
    std::uint64_t counted = 0;                // Counting: the bytes given so far
    std::optional<std::uint64_t> appendFrom;  // an append's former length, once writing began
    bool appendSettled = false;               // the failed append was cut back, or left as found
    std::uint64_t written = 0, handedToDisk = 0;

    void Require(bool allowed, const char* call) const {
        if (!allowed)
            throw std::logic_error(std::string("TOutputFile::") + call + ": called in the wrong state");
    }

    void Flush() {
        if (buffer.Size()) {
            const std::size_t size = buffer.Size();
            buffer.Clear();
            if (appendFrom)
                place.WriteAppended(file, buffer.Data(), size, *appendFrom, written);
            else
                WriteAll(file, buffer.Data(), size, written);
        }
    }

    // What this run appended goes, where nothing but it follows the former
    // end: another program's bytes, or a file cut meanwhile (a rotation),
    // change the length, and the file is then left as it is. False then.
    bool CutBackIfOnlyOurs() noexcept {
        appendSettled = true;
        try {
            if (!file.IsOpen() || FileLength(file) != *appendFrom + written)
                return false;
            CutFile(file, *appendFrom);
        } catch (...) {
        }
        return true;
    }

    // A failed write of an append: its message says when the file was left.
    [[noreturn]] void FailAppend(EInOutError& e) {
        state = TOutputState::Failed;
        if (appendFrom && !CutBackIfOnlyOurs())
            e.Left = TOutputLeft::AppendNotCutBack;
        throw;
    }
};

TOutputFile::TOutputFile(const AnsiString& fileName) : impl_(std::make_unique<Impl>(fileName)) {
    Impl& d = *impl_;
    TFileHandle existing;
    d.kind = d.place.Check(existing);
    if (existing.IsOpen())
        d.target = IdentityOf(existing);
    if (!IsReplaced(d.kind)) {
        // Nothing can take its place: written into, once everything has converted.
        d.file = std::move(existing);
        d.state = TOutputState::Counting;
        return;
    }
    for (int attempt = 0;; ++attempt) {
        int code = 0;
        switch (d.place.CreateTemporary(RandomSuffix(), existing, d.file, code)) {
        case TCreated::Yes:
            existing.CloseQuietly();  // only a check: nothing was written through it
            return;
        case TCreated::NameTaken:
            if (attempt + 1 < kNameAttempts)
                continue;
            throw EInOutError(code);
        case TCreated::Refused:
            if (d.kind == TOutputKind::ReplacedFile) {
                // The folder takes no new file but the file itself may be
                // written: written in place once everything has converted.
                d.kind = TOutputKind::RewrittenFile;
                d.file = std::move(existing);
                d.state = TOutputState::Counting;
                return;
            }
            throw EInOutError(code);
        case TCreated::Failed:
            throw EInOutError(code);
        }
    }
}

TOutputFile::~TOutputFile() = default;

const TFileIdentity& TOutputFile::Target() const { return impl_->target; }

void TOutputFile::TakeBackRoom() {
    if (room_) {
        impl_->buffer.Resize(static_cast<std::size_t>(room_ - impl_->buffer.Data()));
        room_ = roomEnd_ = nullptr;
    }
}

char* TOutputFile::ReserveOutOfRoom(std::size_t n, std::size_t slack) {
    TakeBackRoom();
    Impl& d = *impl_;
    if (d.state == TOutputState::Counting) {
        // Somewhere to put them, the same few bytes each time.
        d.counted += n;
        d.buffer.Clear();
    } else if (d.state != TOutputState::Writing) {
        d.Require(false, "Reserve");
    } else if (d.buffer.Size() + n + slack > kBufferSize) {
        try {
            d.Flush();
        } catch (EInOutError& e) {
            d.FailAppend(e);
        } catch (...) {
            d.state = TOutputState::Failed;
            throw;
        }
        // Only while more is to come: the commit's sync follows the last flush.
        if (d.kind != TOutputKind::Device && d.written - d.handedToDisk >= kWriteBackStep) {
            const std::uint64_t base = d.appendFrom ? *d.appendFrom : 0;
            StartWriteBack(d.file, base + d.handedToDisk, d.written - d.handedToDisk);
            d.handedToDisk = d.written;
        }
    }
    char* at = d.buffer.Room(n + slack);  // grown when n is more than it holds
    d.buffer.Added(n);
    if (d.state == TOutputState::Writing) {
        room_ = at + n;
        roomEnd_ = std::max(room_, d.buffer.Data() + kBufferSize);
    }
    return at;
}

bool TOutputFile::WriteAgain() {
    TakeBackRoom();
    Impl& d = *impl_;
    d.Require(d.state == TOutputState::Counting || d.state == TOutputState::Writing, "WriteAgain");
    if (d.state == TOutputState::Writing)
        return false;
    d.state = TOutputState::Failed;  // until writing may begin
    d.buffer.Clear();
    // Where an overwrite needs room that nothing reserves, the former bytes
    // could not stay whole: refused before a byte is written.
    if (d.kind == TOutputKind::RewrittenFile && d.counted > 0 && FileLength(d.file) > 0 &&
        !OverwritesInPlace(d.file)) {
        EInOutError refused(WinError::AccessDenied);
        refused.Left = TOutputLeft::NotTouched;
        throw refused;
    }
    // Only now, with every record converted and the room made sure of, is
    // the output opened for writing and written in place.
    d.place.OpenForWriting(d.file);
    switch (d.kind) {
    case TOutputKind::RewrittenFile:
        ReserveSpace(d.file, 0, d.counted);
        break;
    case TOutputKind::AppendedFile: {
        const std::uint64_t end = FileLength(d.file);
        ReserveSpace(d.file, end, d.counted);
        d.appendFrom = end;
        d.place.CutBackOnSignal(d.file, end, end);  // a signal midway: the append goes too
        break;
    }
    case TOutputKind::NewFile:
    case TOutputKind::ReplacedFile:
    case TOutputKind::Device:
        break;
    }
    d.state = TOutputState::Writing;
    return true;
}

void TOutputFile::Commit() {
    TakeBackRoom();
    Impl& d = *impl_;
    d.Require(d.state == TOutputState::Writing, "Commit");
    d.state = TOutputState::Failed;  // until it is done
    switch (d.kind) {
    case TOutputKind::NewFile:
    case TOutputKind::ReplacedFile:
        d.Flush();
        SyncFile(d.file);
        d.file.Close();
        d.place.Replace();
        d.state = TOutputState::Committed;
        // The new content is in place already: a folder that cannot be
        // synced is no failure of the conversion.
        d.place.SyncFolder();
        return;
    case TOutputKind::RewrittenFile:
        d.Flush();
        CutFile(d.file, d.written);
        SyncFile(d.file);
        break;
    case TOutputKind::AppendedFile:
        try {
            d.Flush();
            SyncFile(d.file);
        } catch (EInOutError& e) {
            d.FailAppend(e);
        }
        d.place.ForgetCutBack();  // before the file closes: its number may be another's
        break;
    case TOutputKind::Device:
        d.Flush();
        break;
    }
    d.file.Close();
    d.state = TOutputState::Committed;
    d.place.Committed();
}
