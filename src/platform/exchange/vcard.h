#pragma once
// vCard read and written: versions 2.1, 3.0 and 4.0 read, one card at a time
// from a stream, so a file of any size, or a photo of any size within a card,
// never has to be held whole; 3.0 written (the version every address book
// reads its photos in). Qt Core only.
//
// Read: folded lines (a line starting with a blank continues the one before),
// 2.1's quoted-printable values with their soft line ends, text in the
// character set its CHARSET names (through ICU's converters; UTF-8 where none
// is named), grouped properties (item1.TEL), parameters in 2.1's bare form
// (TEL;CELL) and in 3.0/4.0's (TYPE=cell,voice or TYPE="cell,voice"), a
// byte-order mark, CRLF or LF. A binary value (ENCODING=b or BASE64, or a
// data: URI with base64; in 2.1 also continued on lines not indented, up to a
// blank line) is decoded as it is read: held in memory up to a megabyte, in
// a temporary file beyond.
//
// A line that cannot be read (no ':', broken base64, a NUL) is skipped and
// said with its line; the rest of its card is read. Text that is not valid in
// the character set named (or one ICU does not know) is read as UTF-8 where
// it is valid, else as Windows-1252, and said.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class QIODevice;
class QFile;

namespace platform::exchange {

// A binary value: in memory up to 1 MB, beyond that decoded into a temporary
// file, so a photo of any size is never held whole. A value read from a card
// that fits in memory is kept as its base64 (already checked) and decoded
// each time its bytes are asked for, on whichever thread asks.
class VCardBinary {
public:
    VCardBinary();
    ~VCardBinary();
    // Adds decoded bytes; false when they could not be kept.
    bool append(const QByteArray& bytes);
    // The value as base64 that decodes without error.
    void keepEncoded(QByteArray base64);
    bool finish();
    // The size decoded.
    qint64 size() const;
    // In memory: the bytes; in a file: a name it opens by (and no bytes),
    // while this object lives: the file itself is in no folder.
    bool inMemory() const { return !m_file; }
    QByteArray bytes() const;
    QString fileName() const;
    // All of it (a test's look, or a small value).
    QByteArray readAll() const;

private:
    QByteArray m_bytes;  // decoded, or base64 where m_encoded
    bool m_encoded = false;
    std::unique_ptr<QFile> m_file;
};

struct VCardProperty {
    QString group;  // "item1" of item1.TEL, else empty
    QString name;   // in capitals
    // Each parameter as written (name in capitals; a bare 2.1 parameter such
    // as CELL is taken as TYPE=CELL); values split at commas.
    QList<QPair<QString, QString>> params;
    QString value;  // the value text, decoded from its transfer encoding, escapes kept
    // Read from a 2.1 card: a backslash escapes only a ';' of a compound
    // value (C:\new\test is a path); in 3.0 and 4.0 it escapes \n , ; and \.
    bool version21 = false;
    // A binary value, decoded into a file; its media type ("image/png") when
    // the card gave one.
    std::shared_ptr<VCardBinary> data;
    QString mediaType;
    int line = 0;      // the line of the card's text it starts on, from 1
    int lastLine = 0;  // and the last it takes (its folded lines)
    QByteArray header;  // its group, name and parameters as written, unfolded

    // The values of a parameter, in capitals for TYPE.
    QStringList param(const QString& name) const;
    // Whether TYPE (any case) holds the value.
    bool hasType(const QString& type) const;
    // The value with its escapes undone.
    QString text() const;
    // The parts of a structured value (N, ADR), each with its escapes undone.
    QStringList components() const;
};

// A line of a card, and what befell it.
struct VCardLineNote {
    int line = 0;  // from 1
    QString what;
};

struct VCard {
    int line = 0;     // where BEGIN:VCARD stands, from 1
    int endLine = 0;  // where END:VCARD stands; 0: it has none
    QString version;
    QList<VCardProperty> properties;
    // Why the card cannot be read as a whole (text outside a card, no
    // END:VCARD); empty when it can.
    QString error;
    // Lines left out because they could not be read; the rest of the card is.
    QList<VCardLineNote> skipped;
    // Text read in a character set the card did not name, or not rightly:
    // an unknown name, or bytes not valid in the set named.
    QList<VCardLineNote> guessed;

    // What the card stands for, in small letters: KIND (4.0) or Apple's
    // X-ADDRESSBOOKSERVER-KIND (3.0): "group", "org", "location",
    // "individual"; empty when the card says nothing (a person).
    QString kind() const;

    // The first property of the name (in capitals), or null.
    const VCardProperty* first(const QString& name) const;
    QList<const VCardProperty*> all(const QString& name) const;
    // A property's X-ABLabel from the same group (Apple's labels), plain
    // ("_$!<Spouse>!$_" gives "Spouse").
    QString labelOf(const VCardProperty& property) const;
};

class VCardReader {
public:
    // Once `stop` is set, the device is read no further: the reader ends as
    // at the device's end.
    explicit VCardReader(QIODevice& in, const std::atomic_bool* stop = nullptr);
    ~VCardReader();
    VCardReader(const VCardReader&) = delete;
    VCardReader& operator=(const VCardReader&) = delete;

    // The next card, readable or not (its error says why); false at the end,
    // or when the file holds no vCard at all (fileError() then says so).
    bool next(VCard& card);
    QString fileError() const { return m_fileError; }
    // How far into the device the reader is, in bytes.
    qint64 position() const { return m_position; }

private:
    // One physical line's next piece into `piece`; false at the end of the
    // device. `ended` says whether the piece ends its line.
    bool readPiece(QByteArray& piece, bool& ended);
    // The next block of the device into the buffer; false at its end.
    bool fill();
    bool peekByte(char& c);
    bool readLine(QByteArray& line, bool& tooLong);
    // Whether the next line, not yet read, is base64 and nothing else.
    bool nextLineIsBase64();
    bool readProperty(const QByteArray& first, bool firstEnded, bool version21, VCardProperty& property,
                      QString& error, QString& guessed);
    void skipRestOfLine();
    struct Charsets;
    // The text of a value in the character set named (empty: UTF-8);
    // `guessed` says where it had to be read in another.
    QString decoded(const QByteArray& bytes, const QString& charset, QString& guessed);

    QIODevice& m_in;
    const std::atomic_bool* m_stop = nullptr;
    QByteArray m_buffer;  // read ahead of the device, from m_offset on
    qsizetype m_offset = 0;
    bool m_atEnd = false;
    qint64 m_position = 0;
    int m_lineNumber = 0;
    bool m_started = false;
    QString m_fileError;
    QByteArray m_pending;  // a line read ahead: the start of the next card
    bool m_hasPending = false;
    int m_pendingLine = 0;
    std::unique_ptr<Charsets> m_charsets;  // the converters met so far, by name
};

// A property's header (group, name and parameters, as written before its
// ':') split at the semicolons outside double quotes.
QList<QByteArray> vcardHeaderParts(const QByteArray& header);

// Escapes a text for a vCard value (backslash, comma, semicolon, line ends).
QString vcardEscaped(const QString& text);
// The same, on UTF-8 text: the characters escaped are all ASCII.
QByteArray vcardEscaped(QByteArrayView utf8);

// Writes cards as vCard 3.0, each line folded at 75 octets with CRLF ends.
// Values are UTF-8: a property is started, given its value in parts (text
// escaped as it goes in, structure as it is) and done; property() writes
// one whose value is ready.
class VCardWriter {
public:
    explicit VCardWriter(QIODevice& out);
    ~VCardWriter() { flush(); }
    VCardWriter(const VCardWriter&) = delete;
    VCardWriter& operator=(const VCardWriter&) = delete;

    void begin();
    VCardWriter& start(QByteArrayView name, QByteArrayView params = {});
    VCardWriter& text(QByteArrayView utf8);  // escaped
    VCardWriter& raw(QByteArrayView bytes);  // as it is: ';' between parts
    void done();
    void property(QByteArrayView name, QByteArrayView value, QByteArrayView params = {}) {
        start(name, params).raw(value).done();
    }
    // A binary value in 3.0's form: ENCODING=b, TYPE=JPEG for "image/jpeg".
    void binary(QByteArrayView name, QByteArrayView mediaType, const QByteArray& bytes);
    // The same, the value already in base64 (made on another thread).
    void base64(QByteArrayView name, QByteArrayView mediaType, QByteArrayView base64);
    void end();
    // Writes what is held to the device; false once a write failed.
    bool flush();
    bool ok() const { return !m_failed; }

private:
    QIODevice& m_out;
    QByteArray m_line;  // the property being written, unfolded
    QByteArray m_held;  // lines not yet written to the device
    bool m_failed = false;
};

}  // namespace platform::exchange
