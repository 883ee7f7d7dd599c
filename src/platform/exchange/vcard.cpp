#include "vcard.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <unicode/ucnv.h>

namespace platform::exchange {

namespace {

// A physical line is read in pieces of this size, so a line of any length
// (a photo written unfolded) is never held whole.
constexpr qint64 kPiece = 64 * 1024;
// The longest name and parameters of a property, and the longest text value.
constexpr qsizetype kLongestHeader = 64 * 1024;
constexpr qsizetype kLongestText = 8 * 1024 * 1024;
constexpr qsizetype kBase64Block = 64 * 1024;
// A binary value up to this size is kept in memory, a larger one in a file.
constexpr qint64 kBinaryInMemory = 1024 * 1024;
// The base64 of a binary value kept in memory (kBinaryInMemory decoded).
constexpr qsizetype kBase64InMemory = (kBinaryInMemory + 2) / 3 * 4;

// Whether base64 met in pieces is what QByteArray::fromBase64Encoding takes
// with AbortOnBase64DecodingErrors: letters of its alphabet, and '=' only as
// the last one or two of a length divisible by four.
class Base64Check {
public:
    void add(QByteArrayView chunk) {
        bool plain = m_padding == 0;
        for (char c : chunk) plain &= kAlphabet[uchar(c)];  // the usual case, in one pass
        if (plain) return;
        for (char c : chunk) {
            if (c == '=')
                ++m_padding;
            else if (!kAlphabet[uchar(c)] || m_padding > 0)
                m_broken = true;
        }
    }
    bool whole(qsizetype size) const { return !m_broken && (m_padding == 0 || (m_padding <= 2 && size % 4 == 0)); }

private:
    static constexpr std::array<bool, 256> kAlphabet = [] {
        std::array<bool, 256> in{};
        for (int c = 'A'; c <= 'Z'; ++c) in[c] = true;
        for (int c = 'a'; c <= 'z'; ++c) in[c] = true;
        for (int c = '0'; c <= '9'; ++c) in[c] = true;
        in['+'] = in['/'] = true;
        return in;
    }();
    int m_padding = 0;
    bool m_broken = false;
};

bool isBinaryProperty(const QString& name) {
    return name == QLatin1String("PHOTO") || name == QLatin1String("LOGO") || name == QLatin1String("SOUND") ||
           name == QLatin1String("KEY");
}

QString unescaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text[++i];
            if (n == QLatin1Char('n') || n == QLatin1Char('N'))
                out += QLatin1Char('\n');
            else
                out += n;  // \, \; \\ and any other escaped character stand for themselves
        } else {
            out += c;
        }
    }
    return out;
}

// Splits at the separator where it is not escaped; the parts keep their escapes.
QList<QStringView> splitUnescaped(QStringView text, QChar separator) {
    QList<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\')) {
            ++i;
        } else if (text[i] == separator) {
            parts.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.mid(start));
    return parts;
}

// 2.1's compound value: split at each ';' not after a backslash, and "\;"
// is a ';' of the part; every other backslash is itself.
QStringList components21(QStringView text) {
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size() && text[i + 1] == QLatin1Char(';')) {
            part += QLatin1Char(';');
            ++i;
        } else if (text[i] == QLatin1Char(';')) {
            parts.append(part);
            part.clear();
        } else {
            part += text[i];
        }
    }
    parts.append(part);
    return parts;
}

bool isBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Splits the name and parameters at semicolons outside double quotes.
QList<QByteArray> splitHeader(const QByteArray& header) {
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    for (char c : header) {
        if (c == '"') quoted = !quoted;
        if (c == ';' && !quoted) {
            parts.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.append(current);
    return parts;
}

QString unquoted(QString value) {
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

void parseHeader(const QByteArray& header, VCardProperty& property) {
    const QList<QByteArray> parts = splitHeader(header);
    QString name = QString::fromUtf8(parts.first()).trimmed();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        property.group = name.left(dot);
        name = name.mid(dot + 1);
    }
    property.name = name.toUpper();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString param = QString::fromUtf8(parts[i]);
        const qsizetype eq = param.indexOf(QLatin1Char('='));
        if (eq < 0) {
            // 2.1's bare parameters: TEL;CELL, NOTE;QUOTED-PRINTABLE.
            const QString bare = param.trimmed().toUpper();
            if (bare.isEmpty()) continue;
            if (bare == QLatin1String("QUOTED-PRINTABLE") || bare == QLatin1String("BASE64") ||
                bare == QLatin1String("B") || bare == QLatin1String("8BIT"))
                property.params.append({QStringLiteral("ENCODING"), bare});
            else
                property.params.append({QStringLiteral("TYPE"), bare});
            continue;
        }
        const QString key = param.left(eq).trimmed().toUpper();
        const QString value = unquoted(param.mid(eq + 1));
        if (key == QLatin1String("TYPE")) {
            for (const QString& type : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                property.params.append({key, unquoted(type)});
        } else {
            property.params.append({key, value});
        }
    }
}

}  // namespace

namespace {

// A file in no folder, living on its descriptor alone: a program killed at
// any moment leaves nothing behind. Made so by the system where it can be
// (O_TMPFILE); elsewhere named for the moment between its making and its
// removal.
std::unique_ptr<QFile> unnamedFile() {
    auto file = std::make_unique<QFile>();
    const int fd = ::open(QFile::encodeName(QDir::tempPath()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (file->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) return file;
        ::close(fd);
        return nullptr;
    }
    QTemporaryFile named;
    if (!named.open()) return nullptr;
    const int copy = ::dup(named.handle());
    named.remove();
    if (copy < 0 || !file->open(copy, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        if (copy >= 0) ::close(copy);
        return nullptr;
    }
    return file;
}
}  // namespace

VCardBinary::VCardBinary() = default;
VCardBinary::~VCardBinary() = default;

bool VCardBinary::append(const QByteArray& bytes) {
    if (m_encoded) return false;
    if (!m_file && m_bytes.size() + bytes.size() <= kBinaryInMemory) {
        m_bytes += bytes;
        return true;
    }
    if (!m_file) {
        m_file = unnamedFile();
        if (!m_file) return false;
        if (m_file->write(m_bytes) != m_bytes.size()) return false;
        m_bytes = QByteArray();
    }
    return m_file->write(bytes) == bytes.size();
}

bool VCardBinary::finish() { return !m_file || m_file->flush(); }

void VCardBinary::keepEncoded(QByteArray base64) {
    m_bytes = std::move(base64);
    m_encoded = true;
}

qint64 VCardBinary::size() const {
    if (m_file) return m_file->size();
    if (!m_encoded) return m_bytes.size();
    qsizetype letters = m_bytes.size();
    while (letters > 0 && m_bytes[letters - 1] == '=') --letters;
    return qint64(letters) * 6 / 8;
}

QByteArray VCardBinary::bytes() const {
    if (!m_encoded) return m_bytes;
    return QByteArray::fromBase64Encoding(m_bytes, QByteArray::AbortOnBase64DecodingErrors).decoded;
}

// The file has no name in any folder: it is opened again through its descriptor.
QString VCardBinary::fileName() const {
    return m_file ? QStringLiteral("/proc/self/fd/%1").arg(m_file->handle()) : QString();
}

QByteArray VCardBinary::readAll() const {
    if (!m_file) return bytes();
    QFile file(fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList VCardProperty::param(const QString& name) const {
    QStringList values;
    for (const auto& [key, value] : params)
        if (key == name) values.append(name == QLatin1String("TYPE") ? value.toUpper() : value);
    return values;
}

bool VCardProperty::hasType(const QString& type) const {
    return param(QStringLiteral("TYPE")).contains(type.toUpper());
}

QString VCardProperty::text() const { return version21 ? value : unescaped(value); }

QStringList VCardProperty::components() const {
    if (version21) return components21(value);
    QStringList parts;
    for (QStringView part : splitUnescaped(value, QLatin1Char(';'))) parts.append(unescaped(part));
    return parts;
}

const VCardProperty* VCard::first(const QString& name) const {
    for (const VCardProperty& p : properties)
        if (p.name == name) return &p;
    return nullptr;
}

QList<const VCardProperty*> VCard::all(const QString& name) const {
    QList<const VCardProperty*> found;
    for (const VCardProperty& p : properties)
        if (p.name == name) found.append(&p);
    return found;
}

QString VCard::labelOf(const VCardProperty& property) const {
    if (property.group.isEmpty()) return {};
    for (const VCardProperty& p : properties) {
        if (p.group.compare(property.group, Qt::CaseInsensitive) != 0 || p.name != QLatin1String("X-ABLABEL")) continue;
        QString label = p.text();
        if (label.startsWith(QLatin1String("_$!<")) && label.endsWith(QLatin1String(">!$_")))
            label = label.mid(4, label.size() - 8);
        return label;
    }
    return {};
}

QString VCard::kind() const {
    const VCardProperty* k = first(QStringLiteral("KIND"));
    if (!k) k = first(QStringLiteral("X-ADDRESSBOOKSERVER-KIND"));
    return k ? k->text().trimmed().toLower() : QString();
}

namespace {

struct ConverterClose {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterClose>;

// ICU's converter of a character set's name, which stops at the first byte
// sequence not valid in it; null when ICU does not know the name.
Converter converterOf(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status)) return {};
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return U_FAILURE(status) ? Converter() : std::move(converter);
}

// The bytes as text in the converter's set; false where they are not valid in it.
bool convert(UConverter* converter, const QByteArray& bytes, QString& text) {
    text.resize(bytes.size() + 16);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        // (ucnv_toUChars resets the converter: a stateful set starts afresh)
        const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                                             bytes.constData(), int32_t(bytes.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            text.resize(length);
            continue;
        }
        if (U_FAILURE(status)) return false;
        text.resize(length);
        return true;
    }
    return false;
}

// Sets whose writers put in bytes of a wider set of the same script under
// the narrower name (Windows' code pages under ISO names, GBK under GB2312),
// as every web browser reads them, by ICU's own name of the set.
const char* widerSetOf(const char* icuName) {
    static const std::pair<const char*, const char*> wider[] = {
        {"ISO-8859-1", "windows-1252"},        {"US-ASCII", "windows-1252"},
        {"ibm-920_P100-1995", "windows-1254"},  // ISO-8859-9
        {"ibm-874_P100-1995", "windows-874"},   // TIS-620
        {"ibm-1383_P110-1999", "windows-936"},  // GB2312 as GBK
        {"ibm-970_P110_P110-2006_U2", "windows-949"},  // EUC-KR as Unified Hangul
    };
    for (const auto& [narrow, wide] : wider)
        if (std::strcmp(narrow, icuName) == 0) return wide;
    return nullptr;
}

bool validUtf8(const QByteArray& bytes, QString& text) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8.decode(bytes);
    return !utf8.hasError();
}

}  // namespace

struct VCardReader::Charsets {
    struct Set {
        Converter converter;  // null: a name ICU does not know
        bool utf8 = false;
    };
    std::unordered_map<QString, Set> byName;
    Converter windows1252 = converterOf("windows-1252");

    const Set& of(const QString& name) {
        auto found = byName.find(name);
        if (found != byName.end()) return found->second;
        Set set;
        set.converter = converterOf(name.toLatin1().constData());
        if (set.converter) {
            UErrorCode status = U_ZERO_ERROR;
            const char* icuName = ucnv_getName(set.converter.get(), &status);
            set.utf8 = U_SUCCESS(status) && std::strcmp(icuName, "UTF-8") == 0;
            if (const char* wide = U_SUCCESS(status) ? widerSetOf(icuName) : nullptr)
                if (Converter wider = converterOf(wide)) set.converter = std::move(wider);
        }
        return byName.emplace(name, std::move(set)).first->second;
    }

    // As the card's writer most likely meant it: UTF-8 where the bytes are
    // valid UTF-8, else Windows-1252 (every byte is a character in it).
    QString guessed(const QByteArray& bytes, QString& readAs) {
        QString text;
        if (validUtf8(bytes, text)) {
            readAs = QStringLiteral("UTF-8");
            return text;
        }
        readAs = QStringLiteral("Windows-1252");
        if (windows1252 && convert(windows1252.get(), bytes, text)) return text;
        return QString::fromLatin1(bytes);
    }
};

VCardReader::VCardReader(QIODevice& in, const std::atomic_bool* stop)
    : m_in(in), m_stop(stop), m_charsets(std::make_unique<Charsets>()) {}
VCardReader::~VCardReader() = default;

QString VCardReader::decoded(const QByteArray& bytes, const QString& charset, QString& guessed) {
    QString text;
    if (charset.isEmpty() || charset.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) {
        if (validUtf8(bytes, text)) return text;
    } else {
        const Charsets::Set& set = m_charsets->of(charset);
        if (set.utf8 ? validUtf8(bytes, text) : set.converter && convert(set.converter.get(), bytes, text))
            return text;
        if (!set.converter) {
            QString readAs;
            text = m_charsets->guessed(bytes, readAs);
            guessed = QStringLiteral("the character set %1 is not known: read as %2").arg(charset, readAs);
            return text;
        }
    }
    QString readAs;
    text = m_charsets->guessed(bytes, readAs);
    guessed = QStringLiteral("the text is not valid %1: read as %2")
                  .arg(charset.isEmpty() ? QStringLiteral("UTF-8") : charset, readAs);
    return text;
}

// The device is read in blocks of this size into the reader's own buffer.
constexpr qint64 kBlock = 1024 * 1024;

bool VCardReader::fill() {
    if (m_stop && *m_stop) m_atEnd = true;
    if (m_atEnd) return false;
    m_buffer.remove(0, m_offset);
    m_offset = 0;
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + kBlock);
    const qint64 got = m_in.read(m_buffer.data() + had, kBlock);
    m_buffer.resize(had + std::max<qint64>(got, 0));
    if (got <= 0) m_atEnd = true;
    return got > 0;
}

bool VCardReader::peekByte(char& c) {
    if (m_offset >= m_buffer.size() && !fill()) return false;
    c = m_buffer[m_offset];
    return true;
}

bool VCardReader::readPiece(QByteArray& piece, bool& ended) {
    for (;;) {
        const char* start = m_buffer.constData() + m_offset;
        const qsizetype left = m_buffer.size() - m_offset;
        const void* newline = left > 0 ? std::memchr(start, '\n', size_t(std::min<qsizetype>(left, kPiece))) : nullptr;
        if (newline || left >= kPiece || (m_atEnd && left > 0)) {
            const qsizetype length = newline ? static_cast<const char*>(newline) - start + 1 : std::min<qsizetype>(left, kPiece);
            piece = QByteArray(start, length);
            m_offset += length;
            m_position += length;
            ended = newline != nullptr || (m_atEnd && m_offset >= m_buffer.size());
            if (newline) piece.chop(1);
            if (ended && piece.endsWith('\r')) piece.chop(1);
            if (ended) ++m_lineNumber;
            return true;
        }
        if (!fill()) {
            ended = true;
            if (m_offset < m_buffer.size()) continue;
            return false;
        }
    }
}

void VCardReader::skipRestOfLine() {
    QByteArray piece;
    bool ended = false;
    while (!ended && readPiece(piece, ended)) {
    }
}

bool VCardReader::nextLineIsBase64() {
    for (;;) {
        const char* start = m_buffer.constData() + m_offset;
        const qsizetype left = m_buffer.size() - m_offset;
        const qsizetype look = std::min<qsizetype>(left, kPiece);
        const void* newline = look > 0 ? std::memchr(start, '\n', size_t(look)) : nullptr;
        if (newline || left >= kPiece || m_atEnd) {
            qsizetype length = newline ? static_cast<const char*>(newline) - start : look;
            if (length > 0 && start[length - 1] == '\r') --length;
            if (length == 0) return false;
            return std::all_of(start, start + length, isBase64);
        }
        fill();
    }
}

// One whole physical line, or its start when it is longer than a header may be.
bool VCardReader::readLine(QByteArray& line, bool& tooLong) {
    bool ended = false;
    tooLong = false;
    if (!readPiece(line, ended)) return false;
    if (!ended) {
        tooLong = true;
        skipRestOfLine();
    }
    return true;
}

// Reads one property, its folded lines unfolded; false at the end of the
// device with nothing read. A property that cannot be read sets `error` and
// is read to its end all the same, so the next one starts in place.
bool VCardReader::readProperty(const QByteArray& firstPiece, bool firstEnded, bool version21, VCardProperty& property,
                               QString& error, QString& guessed) {
    QByteArray header;
    QByteArray value;
    bool inHeader = true;
    bool quoted = false;
    bool quotedPrintable = false;
    bool binary = false;
    bool decided = false;  // whether a value that may be a data: URI has been looked at
    QByteArray base64;

    auto fail = [&](const QString& why) {
        if (error.isEmpty()) error = why;
    };
    // A value that fits in memory is kept as its base64, checked as it comes
    // and decoded where it is used (an import decodes its photos on the
    // threads that keep them); a larger one is decoded as it comes, in
    // blocks, into its file.
    Base64Check check;
    bool streamed = false;
    auto decode = [&](bool last) {
        if (!last && base64.size() < kBase64Block) return;
        const qsizetype whole = last ? base64.size() : base64.size() / 4 * 4;
        if (whole == 0) return;
        auto result = QByteArray::fromBase64Encoding(base64.left(whole), QByteArray::AbortOnBase64DecodingErrors);
        if (!result) {
            fail(QStringLiteral("the picture's base64 is broken"));
            base64.clear();
            return;
        }
        if (property.data && !property.data->append(result.decoded))
            fail(QStringLiteral("the picture could not be kept for the import"));
        base64.remove(0, whole);
    };
    auto addBase64 = [&](QByteArrayView chunk) {
        const qsizetype had = base64.size();
        if (!chunk.contains(' ') && !chunk.contains('\t') && !chunk.contains('\r')) {
            base64 += chunk;
        } else {
            for (char c : chunk)
                if (c != ' ' && c != '\t' && c != '\r') base64 += c;
        }
        if (!streamed) {
            check.add(QByteArrayView(base64).sliced(had));
            if (base64.size() <= kBase64InMemory) return;
            streamed = true;
        }
        decode(false);
    };
    auto startBinary = [&] {
        binary = true;
        property.data = std::make_shared<VCardBinary>();
    };
    auto endBinary = [&] {
        if (streamed) {
            decode(true);
        } else if (!check.whole(base64.size())) {
            fail(QStringLiteral("the picture's base64 is broken"));
        } else if (property.data) {
            property.data->keepEncoded(std::move(base64));
        }
    };
    auto takeValue = [&](const QByteArray& bytes) {
        if (!error.isEmpty()) return;
        if (binary) {
            addBase64(bytes);
            return;
        }
        value += bytes;
        if (!decided && isBinaryProperty(property.name)) {
            const qsizetype comma = value.indexOf(',');
            if (comma >= 0 || value.size() > 1024) {
                decided = true;
                if (value.startsWith("data:") && comma >= 0) {
                    const QByteArray prefix = value.left(comma);
                    if (prefix.endsWith(";base64")) {
                        property.mediaType = QString::fromLatin1(prefix.mid(5, prefix.size() - 5 - 7));
                        const QByteArray rest = value.mid(comma + 1);
                        value.clear();
                        startBinary();
                        addBase64(rest);
                        return;
                    }
                }
            }
        }
        if (value.size() > kLongestText) fail(QStringLiteral("a value longer than 8 MB"));
    };
    auto take = [&](const QByteArray& piece) {
        if (!inHeader) {
            takeValue(piece);
            return;
        }
        qsizetype colon = -1;
        for (qsizetype i = 0; i < piece.size(); ++i) {
            if (piece[i] == '"') quoted = !quoted;
            if (piece[i] == ':' && !quoted) {
                colon = i;
                break;
            }
        }
        header += colon < 0 ? piece : piece.left(colon);
        if (header.size() > kLongestHeader) {
            fail(QStringLiteral("a property name longer than 64 KB"));
            header.clear();
        }
        if (colon < 0) return;
        inHeader = false;
        parseHeader(header, property);
        property.header = header;
        const QStringList encoding = property.param(QStringLiteral("ENCODING"));
        for (const QString& e : encoding) {
            const QString upper = e.toUpper();
            if (upper == QLatin1String("QUOTED-PRINTABLE")) quotedPrintable = true;
            if (upper == QLatin1String("B") || upper == QLatin1String("BASE64")) startBinary();
        }
        if (binary && property.mediaType.isEmpty()) {
            const QStringList types = property.param(QStringLiteral("TYPE"));
            for (const QString& t : types)
                if (t == QLatin1String("PNG") || t == QLatin1String("JPEG") || t == QLatin1String("GIF") ||
                    t == QLatin1String("BMP"))
                    property.mediaType = QStringLiteral("image/") + t.toLower();
        }
        takeValue(piece.mid(colon + 1));
    };

    QByteArray piece = firstPiece;
    bool ended = firstEnded;
    take(piece);
    for (;;) {
        if (ended) {
            if (quotedPrintable && !inHeader && value.endsWith('=')) {
                value.chop(1);  // a soft line end: the value goes on on the next line
            } else {
                char next = 0;
                if (peekByte(next) && (next == ' ' || next == '\t')) {
                    ++m_offset;
                    ++m_position;
                } else if (!(version21 && binary && nextLineIsBase64())) {
                    // (2.1's writers may go on with base64 unindented, up to a blank line)
                    break;
                }
            }
        }
        if (!readPiece(piece, ended)) break;
        take(piece);
    }

    if (inHeader && error.isEmpty()) fail(QStringLiteral("a line with no ':'"));
    if (!error.isEmpty()) {
        property.data.reset();
        return true;
    }
    if (binary) {
        endBinary();
        if (!error.isEmpty()) {
            property.data.reset();
            return true;
        }
        if (property.data && !property.data->finish()) fail(QStringLiteral("the picture could not be kept for the import"));
        return true;
    }
    // Quoted-printable undone first, then the bytes read in their character set.
    const QByteArray bytes = quotedPrintable ? QByteArray::fromPercentEncoding(value, '=') : value;
    property.value = decoded(bytes, property.param(QStringLiteral("CHARSET")).value(0).trimmed(), guessed);
    if (property.value.contains(QChar(0))) {
        fail(QStringLiteral("the text holds a NUL character"));
        guessed.clear();
        return true;
    }
    if (quotedPrintable) property.value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return true;
}

bool VCardReader::next(VCard& card) {
    card = VCard{};
    QByteArray line;
    bool tooLong = false;
    if (m_hasPending) {
        m_hasPending = false;
        card.line = m_pendingLine;
    } else {
        // Up to the next BEGIN:VCARD; lines between cards are reported once
        // as a card that cannot be read.
        int junkLine = 0;
        for (;;) {
            if (!readLine(line, tooLong)) {
                if (!m_started) m_fileError = QStringLiteral("it holds no vCard (no BEGIN:VCARD)");
                if (junkLine) {
                    card.line = junkLine;
                    card.error = QStringLiteral("text outside a card");
                    return true;
                }
                return false;
            }
            if (!m_started && m_lineNumber == 1 && line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
            if (line.trimmed().isEmpty()) continue;
            const bool begin = !tooLong && line.trimmed().compare("BEGIN:VCARD", Qt::CaseInsensitive) == 0;
            if (!m_started && !begin) {
                m_fileError = QStringLiteral("it holds no vCard (it does not start with BEGIN:VCARD)");
                return false;
            }
            m_started = true;
            if (begin) {
                if (junkLine) {
                    m_hasPending = true;
                    m_pendingLine = m_lineNumber;
                    card.line = junkLine;
                    card.error = QStringLiteral("text outside a card");
                    return true;
                }
                card.line = m_lineNumber;
                break;
            }
            if (!junkLine) junkLine = m_lineNumber;
        }
    }

    QByteArray piece;
    bool ended = false;
    for (;;) {
        if (!readPiece(piece, ended)) {
            if (card.error.isEmpty()) card.error = QStringLiteral("the card has no END:VCARD");
            return true;
        }
        if (piece.isEmpty() && ended) continue;
        VCardProperty property;
        QString error;
        QString guessed;
        const int line = ended ? m_lineNumber : m_lineNumber + 1;
        readProperty(piece, ended, card.version == QLatin1String("2.1"), property, error, guessed);
        property.line = line;
        property.lastLine = std::max(line, m_lineNumber);
        if (!error.isEmpty()) {
            card.skipped.append({line, error});
            continue;
        }
        if (!guessed.isEmpty()) card.guessed.append({line, guessed});
        if (property.name == QLatin1String("END") && property.value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0) {
            card.endLine = line;
            return true;
        }
        if (property.name == QLatin1String("BEGIN") &&
            property.value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0) {
            // A card that ends where the next begins.
            m_hasPending = true;
            m_pendingLine = line;
            if (card.error.isEmpty()) card.error = QStringLiteral("the card has no END:VCARD");
            return true;
        }
        if (property.name == QLatin1String("VERSION")) {
            card.version = property.value.trimmed();
            // (a VERSION after other lines says how they are read too)
            for (VCardProperty& before : card.properties) before.version21 = card.version == QLatin1String("2.1");
        }
        property.version21 = card.version == QLatin1String("2.1");
        card.properties.append(std::move(property));
    }
}

namespace {

// What the writer holds before it writes to the device.
constexpr qsizetype kHeld = 256 * 1024;

bool needsEscape(char c) { return c == '\\' || c == ',' || c == ';' || c == '\n' || c == '\r'; }

// Appends the text escaped: runs without a character to escape in one go.
void appendEscaped(QByteArray& out, QByteArrayView text) {
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!needsEscape(c)) continue;
        out.append(text.sliced(run, i - run));
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.append("\\n", 2);
        } else if (c == '\n') {
            out.append("\\n", 2);
        } else {
            out.append('\\');
            out.append(c);
        }
        run = i + 1;
    }
    out.append(text.sliced(run));
}

}  // namespace

QList<QByteArray> vcardHeaderParts(const QByteArray& header) { return splitHeader(header); }

QByteArray vcardEscaped(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text);
    return out;
}

QString vcardEscaped(const QString& text) { return QString::fromUtf8(vcardEscaped(QByteArrayView(text.toUtf8()))); }

VCardWriter::VCardWriter(QIODevice& out) : m_out(out) {
    m_held.reserve(kHeld + kHeld / 4);
    m_line.reserve(1024);
}

void VCardWriter::begin() { m_held.append("BEGIN:VCARD\r\nVERSION:3.0\r\n"); }

VCardWriter& VCardWriter::start(QByteArrayView name, QByteArrayView params) {
    m_line.truncate(0);
    m_line.append(name);
    if (!params.isEmpty()) {
        m_line.append(';');
        m_line.append(params);
    }
    m_line.append(':');
    return *this;
}

VCardWriter& VCardWriter::text(QByteArrayView utf8) {
    appendEscaped(m_line, utf8);
    return *this;
}

VCardWriter& VCardWriter::raw(QByteArrayView bytes) {
    m_line.append(bytes);
    return *this;
}

void VCardWriter::done() {
    // Lines are folded at 75 octets, never inside a UTF-8 character.
    const QByteArrayView line(m_line);
    if (line.size() <= 75) {
        m_held.append(line);
        m_held.append("\r\n", 2);
        return;
    }
    // A long line (a photo) is written straight into the block: room for
    // every continuation's blank and line end is made once.
    const qsizetype start = m_held.size();
    // (a piece is at least 71 octets: a character is never split)
    m_held.resize(start + line.size() + (line.size() / 70 + 2) * 3);
    char* out = m_held.data() + start;
    qsizetype at = 0;
    bool first = true;
    while (at < line.size()) {
        const qsizetype room = first ? 75 : 74;
        qsizetype end = std::min(line.size(), at + room);
        while (end < line.size() && end > at + 1 && (uchar(line[end]) & 0xC0) == 0x80) --end;
        if (!first) *out++ = ' ';
        std::memcpy(out, line.data() + at, size_t(end - at));
        out += end - at;
        *out++ = '\r';
        *out++ = '\n';
        at = end;
        first = false;
    }
    m_held.truncate(out - m_held.data());
}

void VCardWriter::binary(QByteArrayView name, QByteArrayView mediaType, const QByteArray& bytes) {
    base64(name, mediaType, bytes.toBase64());
}

void VCardWriter::base64(QByteArrayView name, QByteArrayView mediaType, QByteArrayView base64) {
    // 3.0's form: ENCODING=b and the type without its "image/".
    const QByteArray params = "ENCODING=b;TYPE=" + mediaType.sliced(mediaType.indexOf('/') + 1).toByteArray().toUpper();
    start(name, params).raw(base64).done();
    if (m_held.size() >= kHeld) flush();
}

void VCardWriter::end() {
    m_held.append("END:VCARD\r\n");
    if (m_held.size() >= kHeld) flush();
}

bool VCardWriter::flush() {
    // Written from the bytes, not the array: a device that kept a share of it
    // would make the next card copy the whole block.
    if (!m_failed && !m_held.isEmpty() && m_out.write(m_held.constData(), m_held.size()) != m_held.size()) m_failed = true;
    m_held.truncate(0);
    return !m_failed;
}

}  // namespace platform::exchange
