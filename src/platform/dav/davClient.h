#pragma once
// A CardDAV client (RFC 6352 over WebDAV) for one account: finds the address
// books from the address the user typed (RFC 6764), lists what changed since
// a sync token (RFC 6578) or by each card's ETag, fetches cards in batches,
// sends and removes cards on the condition of their ETags.
//
// Blocking: each request runs a local event loop on the calling thread until
// its answer, its timeout or the stop flag (looked at every 20 ms), so a
// Client is used on one thread, never the window's: the one that makes its
// first request. Nothing here touches the
// database, and the password never reaches a log or a Trouble's text.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace platform::dav {

struct Login {
    QUrl address;                   // as the user typed it: the server, a principal, or an address book
    QString user;
    QString password;               // never logged, never put in a Trouble's text
    QByteArray pinnedCertificate;   // SHA-256 of the DER certificate, hex; empty: system trust only
};

enum class Failure {
    None,
    Unreachable,
    TimedOut,
    LoginRefused,
    Forbidden,
    NotFound,
    ServerError,
    NotWebDav,
    RedirectLoop,
    TooLarge,
    CertificateRefused,
    CertificateChanged,
    PlainHttpRefused,
    NoAddressBook,
    Stopped,
    // Answers the sync cannot place: a card named by no href, a card outside
    // the address book (another collection, another host), a card the
    // listing names that the server then does not give.
    CardWithoutHref,
    CardOutsideBook,
    CardNotGiven
};

struct Trouble {
    Failure failure = Failure::None;
    int status = 0;                       // the HTTP status where there was one
    QString server;                       // host[:port] named in every sentence
    QByteArray certificateFingerprint;    // what the server showed, for CertificateRefused/Changed
    QString sentence() const;             // plain words for the user: which server, what went wrong
    explicit operator bool() const { return failure != Failure::None; }
};

template <class T>
struct Answer {
    T value{};
    Trouble trouble;
    bool ok() const { return !trouble; }
};

struct AddressBook {
    QUrl url;
    QString displayName;
    bool offersSyncCollection = false;
    // Whether the user may change the book, as its current-user-privilege-set
    // (RFC 3744) says; nothing where the server gives none.
    std::optional<bool> writable;
};

// What the book itself says of it, in one request.
struct BookState {
    QByteArray ctag;                // empty where the server gives none
    std::optional<bool> writable;   // as AddressBook::writable
};

// href: the card's path on the server, in one form whatever the server's
// percent-encoding (each segment decoded, then encoded again), so that two
// answers naming one card give equal hrefs.
struct Card {
    QString href;
    QByteArray etag;
    QByteArray text;
};

struct Changes {
    QByteArray token;                 // the new sync token
    std::vector<Card> changed;        // href + etag (text empty: fetch them)
    std::vector<QString> removed;     // hrefs
    // The server no longer knows the token, or failed the report otherwise
    // than by refusing the login: list everything by ETag instead.
    bool tokenRefused = false;
};

// The limits of one request.
struct Limits {
    // No byte sent or received for this long ends the request (TimedOut).
    // Generous: a server listing a big book whose cache is cold (Radicale
    // with 5,000 cards) can think for minutes before its first byte, and
    // the wait costs nothing but a thread; a stop ends it at once.
    std::chrono::milliseconds silence{5 * 60 * 1000};
    // An answer larger than this is refused (TooLarge): room for a card
    // with a photo of 90 MB. A batch of cards that outgrows it is fetched
    // again in halves, down to one card.
    qint64 answerBytes = 128LL * 1024 * 1024;
    // Redirects followed for one request before it counts as a loop.
    int redirects = 8;
};

class Client {
public:
    explicit Client(Login login, const std::atomic_bool* stop = nullptr);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Tests shorten the limits; the program keeps the defaults.
    void setLimits(const Limits& limits);

    // RFC 6764 well-known, principal, home set, books; also checks the login.
    Answer<std::vector<AddressBook>> discover();
    // sync-collection (RFC 6578); empty token: initial.
    Answer<Changes> changesSince(const AddressBook& book, const QByteArray& token);
    // PROPFIND depth 1 getetag (for a server without sync-collection).
    Answer<std::vector<Card>> listEtags(const AddressBook& book);
    // The book's CTag (getctag, calendarserver.org's extension: a value that
    // changes whenever a card of the book does) and whether the user may
    // change it.
    Answer<BookState> state(const AddressBook& book);
    // addressbook-multiget in batches. A card the server does not have is
    // left out of the answer.
    Answer<std::vector<Card>> fetch(const AddressBook& book, const std::vector<QString>& hrefs);
    // The same asking for the ETags alone (each Card's text empty).
    Answer<std::vector<Card>> etagsOf(const AddressBook& book, const std::vector<QString>& hrefs);
    // ifMatch empty: a new card, sent with If-None-Match: *. A 412 sets
    // *preconditionFailed and is not a Trouble. The value is the new ETag
    // where the server gave one (may be empty).
    Answer<QByteArray> put(const QString& href, const QByteArray& text, const QByteArray& ifMatch,
                           bool* preconditionFailed);
    // A card already gone (404) counts as removed.
    Answer<bool> remove(const QString& href, const QByteArray& ifMatch, bool* preconditionFailed);

    // Every HTTP request sent, redirects and retries included.
    int requestsMade() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A resource name for a new card in a book, made safely from a UID (never a
// path the UID can steer): the book's path, then the UID where it is plain
// letters, digits, '-', '_' and inner dots, else a hash of it; ending ".vcf".
QString newCardHref(const AddressBook& book, const QString& uid);

// The SHA-256 of a DER certificate as hex, as pinnedCertificate holds it.
QByteArray certificateFingerprint(const QByteArray& der);
// A fingerprint as the user reads it: hex pairs, upper case, with colons.
QString fingerprintText(const QByteArray& fingerprint);

}  // namespace platform::dav
