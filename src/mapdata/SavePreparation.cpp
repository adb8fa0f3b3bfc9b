#include "mapdata/SavePreparation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kChunk = 1 << 20;  // bytes read at once

}  // namespace

SavePreparation::SavePreparation(std::vector<std::filesystem::path> files) {
    files_.reserve(files.size());
    for (auto& path : files) files_.push_back(Prepared{std::move(path), {}, std::nullopt, {}, false});
}

SavePreparation::~SavePreparation() {
    if (fd_ >= 0) ::close(fd_);
}

// Reads on into file.text, spending `budget`. A file that changed while it was being read (it is
// read over several frames) is read again from the start.
SavePreparation::ReadState SavePreparation::read_some(Prepared& file, std::size_t& budget) {
    auto stop = [&](ReadState state) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        file.text.clear();
        if (state == ReadState::Unreadable) file.text.shrink_to_fit();
        return state;
    };
    if (fd_ < 0) {
        // Without waiting: a named pipe put in a layer file's place would hold the frame until some
        // other program wrote into it. Only a regular file within the readers' bound is read ahead;
        // anything else is left to the save's own read, which refuses it with a message.
        fd_ = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) return ReadState::Unreadable;
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes)
            return stop(ReadState::Unreadable);
        opened_identity_ = file_identity(fd_);
        if (!opened_identity_) return stop(ReadState::Unreadable);
        file.text.clear();
        // Reserved, not sized: only what is read is touched. The read that finds the end needs room for
        // a chunk past it, or the whole text would be moved to a larger buffer in that one frame.
        file.text.reserve(static_cast<std::size_t>(opened_identity_->size) + kChunk);
    }
    while (budget > 0) {
        const std::size_t used = file.text.size();
        // Sized to what the file should still hold, so a small file does not clear a whole chunk; past
        // the expected end, a page is enough to find the end (or what the file grew by).
        const auto expected = static_cast<std::size_t>(opened_identity_->size);
        const std::size_t left = expected > used ? expected - used : 0;
        const std::size_t chunk = std::min({budget, kChunk, std::max<std::size_t>(left, 4096)});
        file.text.resize(used + chunk);
        const ssize_t n = ::read(fd_, file.text.data() + used, chunk);
        if (n < 0) {
            file.text.resize(used);
            if (errno == EINTR) continue;
            return stop(ReadState::Unreadable);
        }
        file.text.resize(used + static_cast<std::size_t>(n));
        budget -= std::min(budget, static_cast<std::size_t>(n));
        if (n > 0) continue;
        // The end. Unchanged since it was opened, the bytes are one state of the file.
        const std::optional<FileIdentity> now = file_identity(fd_);
        if (!now || now != opened_identity_) return stop(ReadState::Changed);
        ::close(fd_);
        fd_ = -1;
        file.identity = now;
        return ReadState::Done;
    }
    return ReadState::More;
}

bool SavePreparation::step(std::size_t budget) {
    // Reading and scanning each get the budget: a frame's cost stays about the same whichever the
    // work of the moment is.
    std::size_t read_budget = budget, scan_budget = budget;
    // At most one restart per step, so a file that keeps changing cannot hold a frame.
    bool restarted = false;
    while (current_ < files_.size()) {
        Prepared& file = files_[current_];
        if (!file.identity) {
            if (read_budget == 0) break;
            const ReadState state = read_some(file, read_budget);
            if (state == ReadState::More) break;
            if (state == ReadState::Unreadable) {
                ++current_;
                continue;
            }
            if (state == ReadState::Changed) {
                if (restarted) break;
                restarted = true;
                continue;
            }
            file.scan = IndentedLayoutScan();
        }
        if (scan_budget == 0) break;
        const std::size_t from = file.scan.position();
        if (file.scan.step(file.text, scan_budget)) {
            file.complete = true;
            ++current_;
            scan_budget -= std::min(scan_budget, file.text.size() - std::min(from, file.text.size()));
        } else {
            scan_budget = 0;
        }
    }
    return current_ >= files_.size();
}

const SavePreparation::Prepared* SavePreparation::find(const std::filesystem::path& path,
                                                       const std::optional<FileIdentity>& now) const {
    for (const Prepared& file : files_)
        if (file.path == path) return file.complete && now && file.identity == now ? &file : nullptr;
    return nullptr;
}

void SavePreparation::forget(const std::filesystem::path& path) {
    for (std::size_t i = 0; i < files_.size(); ++i) {
        Prepared& file = files_[i];
        if (file.path != path) continue;
        if (i == current_ && fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        file.text.clear();
        file.identity.reset();
        file.scan = IndentedLayoutScan();
        file.complete = false;
        current_ = std::min(current_, i);
    }
}

std::string file_error_words(const std::exception& error, bool writing) {
    // FileError ends its message with the system's words for errno, so the reason is told by those
    // words; they come from this very process, in its locale.
    const std::string_view message = error.what();
    struct Reason {
        int code;
        const char* words;
    };
    const Reason reasons[] = {
        {ENOSPC, "disk je plný"},
        {EDQUOT, "disk je plný"},
        {EROFS, "disk je jen pro čtení"},
        {EACCES, writing ? "složka je jen pro čtení" : "chybí oprávnění ke čtení"},
        {EPERM, writing ? "složka je jen pro čtení" : "chybí oprávnění ke čtení"},
        {EISDIR, "místo souboru je tam složka"},
        {ENOTDIR, "v cestě je soubor místo složky"},
        {ENOENT, "soubor nebo složka chybí"},
        {EIO, "chyba disku"},
    };
    auto ends_with = [&](const std::string& tail) {
        return message.size() >= tail.size() && message.substr(message.size() - tail.size()) == tail;
    };
    for (const Reason& reason : reasons) {
        const std::string words = std::strerror(reason.code);
        // "<file>: <reason>", or "<file>: cannot create the folder (<reason>)".
        if (ends_with(": " + words) || ends_with("(" + words + ")")) return reason.words;
    }
    // Any other reason of the system's as it words it: the file's name may hold ": " itself.
    for (int code = 1; code < 200; ++code) {
        const std::string words = std::strerror(code);
        if (ends_with(": " + words) || ends_with("(" + words + ")")) return words;
    }
    // A reason of the game's own ("<file>: not a regular file (folder)"): what follows the name.
    const std::size_t after_file = message.find(": ");
    return std::string(after_file == std::string_view::npos ? message : message.substr(after_file + 2));
}
