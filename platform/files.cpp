#include "files.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

QString DecodeText(const QByteArray& bytes) {
    // A byte-order mark stays in the text, so that a file read and written again keeps it.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    // Windows-1252: Latin-1 with printable characters in 0x80-0x9F.
    static constexpr std::array<char16_t, 32> high = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    text.resize(bytes.size());
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = (byte >= 0x80 && byte < 0xA0) ? QChar(high[byte - 0x80]) : QChar(byte);
    }
    return text;
}

namespace {

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The names in a folder, in the order the file system enumerates them; none when it cannot be
// read. QDir is not used: it leaves out names that are not valid UTF-8.
std::vector<QByteArray> ReadEntries(const QByteArray& folder) {
    std::vector<QByteArray> names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

// An entry's name as the file system's names are decoded. A name of ASCII characters alone
// decodes to itself, with no decoder to make for each of many entries.
QString DecodeEntryName(QByteArrayView name) {
    if (std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; })) {
        return QString::fromLatin1(name);
    }
    return QFile::decodeName(name.toByteArray());
}

// Creates a file with a short unused hidden name in the folder, as mkstemp does, but with the
// permissions that a new file gets. A name that does not grow with the story's keeps every
// title that can be saved once able to be saved again.
int CreateTemporary(const QByteArray& folder, QByteArray* path) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = folder + "/.save-";
        for (int i = 0; i < 8; ++i) {
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        }
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            *path = name;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

// ---- TextOutputStream

TextOutputStream::TextOutputStream(int fd, QByteArray temporary, QByteArray target)
    : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {}

TextOutputStream::~TextOutputStream() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.constData());
    }
}

void TextOutputStream::Fail() {
    if (!failed_) {
        error_ = ErrnoText(errno);
    }
    failed_ = true;
}

bool TextOutputStream::WriteLine(const QString& text) {
    if (fd_ < 0) {
        throw MissingObjectError("TextOutputStream");
    }
    const QByteArray bytes = text.toUtf8() + '\n';
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail();
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

bool TextOutputStream::Close() {
    if (fd_ < 0) {
        return !failed_;
    }
    if (!failed_ && ::fsync(fd_) != 0) {
        Fail();
    }
    if (::close(fd_) != 0) {
        Fail();
    }
    fd_ = -1;
    // rename() replaces the entry itself: a link of that name gives way to the story file, and
    // whatever it pointed to stays as it was.
    if (!failed_ && ::rename(temporary_.constData(), target_.constData()) != 0) {
        Fail();
    }
    if (failed_) {
        ::unlink(temporary_.constData());
    }
    return !failed_;
}

QString TextOutputStream::ErrorString() const {
    return error_;
}

// ---- FolderItem

FolderItem::FolderItem(const QString& path) : path_(QFile::encodeName(QDir::cleanPath(path))) {}

FolderItem FolderItem::FromBytes(QByteArray path) {
    FolderItem item;
    item.path_ = std::move(path);
    return item;
}

namespace {
QByteArray Joined(const QByteArray& folder, const QByteArray& name) {
    QByteArray path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!folder.endsWith('/')) {
        path.append('/');
    }
    path.append(name);
    return path;
}
}  // namespace

const QByteArray& FolderItem::path() const {
    if (!path_) {
        throw MissingObjectError("FolderItem");
    }
    if (!joined_) {
        path_ = Joined(*path_, entryName_);
        entryName_.clear();
        joined_ = true;
    }
    return *path_;
}

FolderItem FolderItem::Entry(const QByteArray& name) const {
    return FromBytes(Joined(path(), name));
}

QString FolderItem::NativePath() const {
    return QFile::decodeName(path());
}

QString FolderItem::Name() const {
    if (path_ && !joined_) {
        return DecodeEntryName(entryName_);
    }
    const QByteArray& bytes = path();
    return DecodeEntryName(QByteArrayView(bytes).sliced(bytes.lastIndexOf('/') + 1));
}

bool FolderItem::Exists() const {
    struct stat info {};
    return ::lstat(path().constData(), &info) == 0;
}

bool FolderItem::Directory() const {
    struct stat info {};
    return ::stat(path().constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FolderItem::IsEntryName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

FolderItem FolderItem::Child(const QString& name) const {
    const QByteArray& folder = path();
    if (!IsEntryName(name)) {
        return {};
    }
    // Only a name with U+FFFD can be how Name() showed an entry that is not UTF-8. When two
    // entries show alike, the first in the folder's order stands for both, as the title list
    // lists them in that order.
    if (name.contains(QChar::ReplacementCharacter)) {
        for (const QByteArray& entry : ReadEntries(folder)) {
            if (DecodeEntryName(entry) == name) {
                return Entry(entry);
            }
        }
    }
    return Entry(QFile::encodeName(name));
}

bool FolderItem::CreateAsFolder() const {
    const QByteArray& folder = path();
    for (qsizetype slash = folder.indexOf('/', 1); slash != -1;
         slash = folder.indexOf('/', slash + 1)) {
        if (::mkdir(folder.left(slash).constData(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return ::mkdir(folder.constData(), 0777) == 0;
}

int FolderItem::Count() {
    entries_ = ReadEntries(path());
    return int(entries_->size());
}

FolderItem FolderItem::Item(int index) {
    if (!entries_) {
        (void)Count();
    }
    if (index < 1 || index > int(entries_->size())) {
        return {};
    }
    FolderItem entry;
    entry.path_ = path();
    entry.entryName_ = entries_->at(size_t(index - 1));
    entry.joined_ = false;
    return entry;
}

bool FolderItem::Delete() const {
    const QByteArray& item = path();
    struct stat info {};
    if (::lstat(item.constData(), &info) != 0) {
        return false;
    }
    return (S_ISDIR(info.st_mode) ? ::rmdir(item.constData()) : ::unlink(item.constData())) == 0;
}

std::unique_ptr<TextInputStream> FolderItem::OpenAsTextFile() const {
    // O_NONBLOCK, so that a named pipe or a device cannot hold the program at the open; the
    // descriptor itself is then tested, so that nothing can be swapped in between.
    const int fd = ::open(path().constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return nullptr;
    }
    return std::make_unique<TextInputStream>(std::move(bytes));
}

std::unique_ptr<TextOutputStream> FolderItem::CreateTextFile() const {
    const QByteArray& target = path();
    struct stat existing {};
    const bool exists = ::lstat(target.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        return nullptr;
    }
    // Beside it, in the same folder, so that the rename cannot cross file systems.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : target.left(slash);
    QByteArray temporary;
    const int fd = CreateTemporary(folder, &temporary);
    if (fd < 0) {
        return nullptr;
    }
    if (exists && S_ISREG(existing.st_mode)) {
        // The story keeps its permissions.
        (void)::fchmod(fd, existing.st_mode & 07777);
    }
    return std::make_unique<TextOutputStream>(fd, std::move(temporary), target);
}

FolderItem SpecialFolder::Documents() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) {
        return {};
    }
    return FolderItem(documents);
}

FolderItem Volume(int index) {
    if (index != 0) {
        return {};
    }
    return FolderItem(QDir::rootPath());
}

// ---- File types

namespace {
std::vector<const FileType*>& fileTypes() {
    static std::vector<const FileType*> types;
    return types;
}
}  // namespace

void RegisterFileType(const FileType* type) {
    fileTypes().push_back(type);
}

const FileType* FindFileType(const QString& nameOrMacType) {
    for (const FileType* type : fileTypes()) {
        if (type->Name == nameOrMacType || type->MacType == nameOrMacType) {
            return type;
        }
    }
    return nullptr;
}

void UnregisterFileType(const FileType* type) {
    auto& types = fileTypes();
    types.erase(std::remove(types.begin(), types.end(), type), types.end());
}
