#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// Decodes the bytes of a text file: UTF-8 when they are valid UTF-8, otherwise Windows-1252,
// so that an old single-byte text reads as words rather than replacement marks.
QString DecodeText(const QByteArray& bytes);

class TextInputStream {
public:
    explicit TextInputStream(QByteArray bytes) : bytes_(std::move(bytes)) {}
    [[nodiscard]] QString ReadAll() const { return DecodeText(bytes_); }
    [[nodiscard]] const QByteArray& Bytes() const { return bytes_; }
    void Close() {}

private:
    QByteArray bytes_;
};

// Writes UTF-8 text with "\n" line ends. Nothing reaches the file's name until Close succeeds:
// the text goes to a file beside it, which then replaces it whole.
class TextOutputStream {
public:
    // Takes the open descriptor of the file beside `target`, at `temporary`.
    TextOutputStream(int fd, QByteArray temporary, QByteArray target);
    ~TextOutputStream();
    TextOutputStream(const TextOutputStream&) = delete;
    TextOutputStream& operator=(const TextOutputStream&) = delete;

    bool WriteLine(const QString& text);
    // True when every line was written and the file now holds them.
    bool Close();
    [[nodiscard]] QString ErrorString() const;

private:
    void Fail();

    int fd_;
    QByteArray temporary_;
    QByteArray target_;
    bool failed_ = false;
    QString error_;
};

// An item of the file system: a file, a folder, or a name at which nothing exists yet. A null
// item is the missing object: every operation on it raises MissingObjectError. It holds its path
// as the file system's bytes, so that an entry whose name is not UTF-8 can still be read and
// deleted; only Name and NativePath decode it, with U+FFFD for what is not UTF-8.
class FolderItem {
public:
    FolderItem() = default;
    explicit FolderItem(const QString& path);

    [[nodiscard]] bool IsNull() const { return !path_; }
    [[nodiscard]] QString NativePath() const;
    [[nodiscard]] QString Name() const;
    [[nodiscard]] bool Exists() const;
    [[nodiscard]] bool Directory() const;

    // The item of that name directly inside this folder. A name that is not a single entry
    // name (empty, ".", "..", or holding "/" or NUL) yields the null item. A name as Name()
    // shows an entry that is not UTF-8 yields that entry.
    [[nodiscard]] FolderItem Child(const QString& name) const;
    // Makes the folder, along with any folder above it that is missing.
    bool CreateAsFolder() const;
    // Entries of the folder in the order the file system enumerates them; read once by Count.
    [[nodiscard]] int Count();
    // Entry by 1-based index, or the null item.
    [[nodiscard]] FolderItem Item(int index);
    bool Delete() const;

    // Null when the item is not a regular file that can be read.
    [[nodiscard]] std::unique_ptr<TextInputStream> OpenAsTextFile() const;
    // Null when the file cannot be created.
    [[nodiscard]] std::unique_ptr<TextOutputStream> CreateTextFile() const;

    [[nodiscard]] static bool IsEntryName(const QString& name);

private:
    [[nodiscard]] static FolderItem FromBytes(QByteArray path);
    [[nodiscard]] const QByteArray& path() const;
    [[nodiscard]] FolderItem Entry(const QByteArray& name) const;

    // An entry that Item made keeps its folder's path and its own name apart until its path is
    // asked for: listing a folder of many entries asks each of them for its name alone.
    mutable std::optional<QByteArray> path_;
    mutable QByteArray entryName_;
    mutable bool joined_ = true;
    std::optional<std::vector<QByteArray>> entries_;
};

namespace SpecialFolder {
// The user's Documents folder, as the desktop's user directories name it.
FolderItem Documents();
}  // namespace SpecialFolder

// The mounted volumes; volume 0 is the root of the file system.
FolderItem Volume(int index);

// A document file type registered with the platform.
struct FileType {
    QString Name;
    QString Extensions;
    QString MacType;
    QString MacCreator;
};
void RegisterFileType(const FileType* type);
// The registered file type named by its name or its Mac type, or null.
const FileType* FindFileType(const QString& nameOrMacType);
void UnregisterFileType(const FileType* type);
