#include "syncRun.h"

#include "anniversaries/couples.h"
#include "exchange/cardFields.h"
#include "exchange/bookIdentity.h"
#include "exchange/cardMapping.h"
#include "exchange/contactsExchange.h"
#include "exchange/spouseReference.h"
#include "person_editor/personCouples.h"
#include "platform/data/database.h"
#include "platform/data/job.h"
#include "shared/dateChecks.h"
#include "shared/personPhotos.h"
#include "shared/program.h"
#include "sync/syncAccount.h"
#include "sync/syncPlan.h"
#include "sync/syncRecord.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <cstdio>
#include <atomic>
#include <stop_token>
#include <utility>

namespace cardSync {

using exchange::CardReading;
using exchange::MappedPerson;
using platform::dav::Failure;

namespace {

std::function<void(const char*)>& stepWatcher() {
    static std::function<void(const char*)> watcher;
    return watcher;
}
void stepTaken(const char* step) {
    if (stepWatcher()) stepWatcher()(step);
}

// Rounds of one sync: a card that changed on the server while the sync sent
// it (412) is fetched and merged in the next round.
constexpr int kRounds = 3;
// Answers to sends recorded together, each batch one short transaction.
constexpr int kSendsRecordedTogether = 100;
// People read in one short read of the book (a change of the window's
// waits for one such read at most).
constexpr int kPeopleAReadSlice = 500;
// Reads of the book a round makes before it gives up, where the book changed
// meanwhile each time.
constexpr int kReadsOfAChangingBook = 5;

// The People columns a sync writes: those a card carries (the couples keep
// the wedding-date copies).
const QSet<QString>& writableColumns() {
    static const QSet<QString> columns(exchange::mappedColumns().cbegin(), exchange::mappedColumns().cend());
    return columns;
}

QVariant stored(const QString& value) { return value.isEmpty() ? QVariant() : QVariant(value); }

// A photo file as a card carries it: JPEG.
QByteArray photoJpeg(qint64 peopleId) {
    const QImage picture = personPhotos::readPicture(personPhotos::photoPath(peopleId));
    if (picture.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);
    return bytes;
}

// A card's wedding date ("1990-06-02", "--06-02") as the couple's pickers hold it.
anniversaries::WeddingDate weddingDateOf(const QString& anniversary) {
    static const QRegularExpression date(QStringLiteral("^(\\d{4}|--)-?(\\d{2})-?(\\d{2})$"));
    const QRegularExpressionMatch m = date.match(anniversary);
    if (!m.hasMatch()) return {};
    const QString year = m.captured(1) == QLatin1String("--") ? QString() : m.captured(1);
    return {dateChecks::MonthName(m.captured(2).toInt()), QString::number(m.captured(3).toInt()), year};
}

void finishPhotos(platform::Database& db);

// The job the sync runs in was stopped (the program's end).
bool syncStopped() { return platform::jobStopToken().stop_requested(); }

class Run {
public:
    // `changedWhileSent`: the cards a send found changed on the server (412),
    // fetched by the next round whatever the listing says.
    // `staged`: the staged photo files the sync made, removed at its end
    // where no record names them.
    Run(platform::Database& db, platform::dav::Client& client, platform::dav::AddressBook book, Summary& summary,
        const Progress& progress, QSet<QString>& changedWhileSent, QSet<QString>& staged, bool allowRemovals)
        : m_db(db), m_client(client), m_book(std::move(book)), m_summary(summary), m_progress(progress),
          m_allowRemovals(allowRemovals), m_changedWhileSent(changedWhileSent), m_staged(staged) {}

    // One round; true when a card changed on the server while it was sent
    // (another round merges it).
    bool round(bool first);
    // The people whose change the server refused in this round as changed
    // there meanwhile (412).
    const QStringList& changedWhileSentNames() const { return m_changedWhileSentNames; }

private:
    static bool stopped() { return syncStopped(); }
    bool failed(const platform::dav::Trouble& trouble) {
        if (!trouble) return false;
        m_summary.trouble = trouble;
        m_summary.refusedSomething = true;
        return true;
    }
    bool listServer(bool first);
    bool fetchChanged();
    void stage(Fetched& fetched);
    bool placeNotGiven(const QList<QString>& hrefs);
    bool readAndWriteHere();
    qint64 bookVersion();
    void readHere();
    void forgetPlan();
    void plan();
    bool removalsHeld();
    void readTextsThePlanNeeds();
    void noteSpousesLeft();
    void writeHere();
    qint64 addPerson(const MappedPerson& m);
    void changePerson(qint64 peopleId, const MappedPerson& m, const MappedPerson& before);
    void keepPhotoOf(qint64 peopleId, const Fetched& there, const MappedPerson& before);
    bool coupleOf(qint64 peopleId, const MappedPerson& m, bool heldBefore);
    // The couples the write records are tidied once, after the last.
    void recordCouple(qint64 wife, qint64 husband, const anniversaries::WeddingDate& date) {
        anniversaries::recordCouple(m_db, wife, husband, date, anniversaries::Tidying::Later);
        m_couplesToTidy = true;
    }
    QList<std::pair<qint64, QString>> spousesNamed(qint64 peopleId, const QString& reference);
    void notePeopleNamed();
    void bringPeopleNamedUpToDate();
    void namePerson(qint64 id, const QString& first, const QString& last, const QString& gender);
    void writePhotos();
    bool sendAll();
    void readBackStored(QList<RecordedCard>& taken);
    void confirmStored();
    void sayStoredOtherwise(const RecordedCard& card, const QByteArray& stored);
    void keptHere(qsizetype refusedSend, const QList<QString>& removed);
    void queueSend(RecordedCard after, const MappedPerson& now, const QByteArray& ifMatch);
    // A line of the summary about someone, once however often it is met.
    void name(const QString& who, const QString& what) {
        const QString line = who + QStringLiteral(": ") + what;
        if (!m_summary.named.contains(line)) m_summary.named.append(line);
    }
    void progress() {
        if (m_progress) m_progress(++m_done, m_total);
    }

    platform::Database& m_db;
    platform::dav::Client& m_client;
    platform::dav::AddressBook m_book;
    Summary& m_summary;
    const Progress& m_progress;
    const bool m_allowRemovals;
    int m_done = 0, m_total = 0;

    RecordedBook m_recordedBook;
    bool m_otherBook = false;  // the record was of another address book: it goes
    QHash<QString, RecordedCard> m_record;   // by href
    QList<RecordedCard> m_readAgain;  // records read again by today's rules, to store
    QList<RecordedCard> m_confirmed;  // cards sent earlier, their stored form found now
    QList<Followed> m_followed;  // rows whose columns follow their record read again
    // The record's spouses the book could not make a couple of, with the
    // values they were synced at: the write tries again.
    QList<std::pair<RecordedCard, MappedPerson>> m_spousesLeft;
    QHash<QString, QByteArray> m_listed;     // href -> ETag the server lists (changed, or all)
    QSet<QString> m_removedThere;
    QHash<QString, Fetched> m_fetched;
    QSet<QString> m_unreadableBefore;  // the record's cards to fetch again
    QSet<QString> m_unreadable;        // those fetched now that cannot be read
    QHash<qint64, MappedPerson> m_here;
    // The book's people by the references that name them, and their genders:
    // made before the write's transaction from what was read, and brought up
    // to date inside it, for those the write touched, at its first look.
    struct PeopleNamed {
        exchange::PeopleByReference index;
        QHash<qint64, QString> gender;
        QHash<qint64, QStringList> cardUids;  // sorted
        QUuid identity;
        bool upToDate = false;
    };
    std::optional<PeopleNamed> m_peopleNamed;
    QSet<qint64> m_touched;  // people the write added, changed or removed
    bool m_couplesToTidy = false;
    exchange::HashedPhotoFiles m_photoFiles;       // as read here
    exchange::HashedPhotoFiles m_photoFilesNoted;  // as the record notes them
    QByteArray m_token;
    bool m_tokenDropped = false;  // the server failed the old token: none kept

    QList<Change> m_changes;
    QList<Send> m_sends;
    QSet<QString>& m_changedWhileSent;
    QSet<QString>& m_staged;
    QList<RecordedCard> m_newSends;  // pending rows, recorded before they are sent
    QList<std::pair<QString, QByteArray>> m_removes;  // href, ETag
    QList<qint64> m_photosGone;      // of people removed here
    QList<qint64> m_couplePhotosGone;
    QHash<QString, MappedPerson> m_sentValues;  // href -> the values the card was sent at
    QStringList m_changedWhileSentNames;
    bool m_readOnly = false;  // the server refused a send (403): it takes no changes
    // Whether the user may change the book, as the server's privilege set
    // says (nothing: it gave none, taken as writable), and whether this
    // round asked it already.
    std::optional<bool> m_writable;
    bool m_writableAsked = false;
};

bool Run::listServer(bool first) {
    // Nothing is written before the changes' transaction: a sync that fails
    // on its way to the server leaves the file as it was.
    const bool made = recordTablesMade(m_db);
    const std::optional<RecordedBook> book = made ? recordedBook(m_db) : std::nullopt;
    // What was synced with another address book says nothing of this one.
    m_otherBook = book && QUrl(book->url).adjusted(QUrl::StripTrailingSlash) !=
                              m_book.url.adjusted(QUrl::StripTrailingSlash);
    m_recordedBook = book && !m_otherBook ? *book : RecordedBook{m_book.url.toString(), {}, false};
    if (made && !m_otherBook) {
        m_record = recordedCardsWithoutText(m_db);
        m_unreadableBefore = unreadableCards(m_db);
    }
    if (first && !(book && !m_otherBook)) {
        // Learn once, at the first sync with the book, whether the server
        // answers sync-collection.
        const auto books = m_client.discover();
        if (failed(books.trouble)) return false;
        for (const auto& b : books.value)
            if (b.url.adjusted(QUrl::StripTrailingSlash) == m_book.url.adjusted(QUrl::StripTrailingSlash)) {
                m_recordedBook.syncCollection = b.offersSyncCollection;
                m_writable = b.writable;
                m_writableAsked = true;
            }
    }
    m_book.offersSyncCollection = m_recordedBook.syncCollection;
    bool everything = true;
    if (m_recordedBook.syncCollection) {
        const auto changes = m_client.changesSince(m_book, m_recordedBook.token);
        if (failed(changes.trouble)) return false;
        if (changes.value.tokenRefused) {
            // Listed again in full, by ETag, against the record; the next
            // sync starts from a new token.
            m_tokenDropped = true;
            const auto cards = m_client.listEtags(m_book);
            if (failed(cards.trouble)) return false;
            for (const auto& c : cards.value) m_listed.insert(c.href, c.etag);
        } else {
            everything = m_recordedBook.token.isEmpty();
            m_token = changes.value.token;
            for (const auto& c : changes.value.changed) m_listed.insert(c.href, c.etag);
            for (const QString& href : changes.value.removed) m_removedThere.insert(href);
        }
    } else {
        // A book that tells its CTag is listed only where it changed; the
        // record keeps it in place of a token.
        const auto state = m_client.state(m_book);
        m_token = state.trouble ? QByteArray() : state.value.ctag;
        if (!state.trouble) {
            m_writable = state.value.writable;
            m_writableAsked = true;
        }
        if (!m_token.isEmpty() && m_token == m_recordedBook.token) return true;
        const auto cards = m_client.listEtags(m_book);
        if (failed(cards.trouble)) return false;
        for (const auto& c : cards.value) m_listed.insert(c.href, c.etag);
    }
    if (everything)
        for (const RecordedCard& c : std::as_const(m_record))
            if (!c.pending && !m_listed.contains(c.href)) m_removedThere.insert(c.href);
    return true;
}

bool Run::fetchChanged() {
    std::vector<QString> hrefs;
    for (auto it = m_listed.cbegin(); it != m_listed.cend(); ++it) {
        const auto recorded = m_record.constFind(it.key());
        if (recorded == m_record.cend() || recorded->etag.isEmpty() || recorded->etag != it.value())
            hrefs.push_back(it.key());
    }
    for (const QString& href : std::as_const(m_changedWhileSent))
        if (!m_listed.contains(href)) hrefs.push_back(href);
    m_changedWhileSent.clear();
    // Cards that could not be read last time, fetched again until they can.
    for (const QString& href : std::as_const(m_unreadableBefore))
        if (!m_listed.contains(href) && !m_removedThere.contains(href) &&
            std::find(hrefs.cbegin(), hrefs.cend(), href) == hrefs.cend())
            hrefs.push_back(href);
    m_total = int(hrefs.size());
    if (hrefs.empty()) return true;
    const auto cards = m_client.fetch(m_book, hrefs);
    if (failed(cards.trouble)) return false;
    for (const auto& card : cards.value) {
        Fetched fetched{card, exchange::readCard(card.text)};
        stage(fetched);
        m_fetched.insert(card.href, std::move(fetched));
        progress();
    }
    QList<QString> notGiven;
    for (const QString& href : hrefs)
        if (!m_fetched.contains(href)) notGiven.append(href);
    return placeNotGiven(notGiven);
}

// The bitmap the card's reading made of its photo is written now, with no
// lock of the book held, to its staged file (one for each picture, however
// many cards carry it), and kept no longer in memory: once the change is
// committed the file is put in place as it is.
void Run::stage(Fetched& fetched) {
    CardReading& reading = fetched.reading;
    const QByteArray bitmap = std::exchange(reading.photoBitmap, {});
    if (bitmap.isEmpty() || reading.mapped.photoHash.isEmpty()) return;
    const QString path = stagedPhotoPath(reading.mapped.photoHash);
    if (!QFileInfo::exists(path)) {
        if (!personPhotos::writeBitmapBytes(path, bitmap)) return;  // the picture is written from the card then
        m_staged.insert(path);
    }
    fetched.staged = true;
    reading.photo.clear();
}

// Cards asked for and not given (404 in the multiget): the phone may have
// removed them since the listing. One fresh listing decides: gone from it,
// each is a removal; still listed, the server's answers cannot be placed and
// the sync fails with nothing taken.
bool Run::placeNotGiven(const QList<QString>& hrefs) {
    if (hrefs.isEmpty()) return true;
    const auto listing = m_client.listEtags(m_book);
    if (failed(listing.trouble)) return false;
    QSet<QString> listed;
    for (const auto& c : listing.value) listed.insert(c.href);
    for (const QString& href : hrefs) {
        if (listed.contains(href)) {
            platform::dav::Trouble trouble;
            trouble.failure = Failure::CardNotGiven;
            trouble.server = m_book.url.authority();
            return !failed(trouble);
        }
        m_listed.remove(href);
        m_unreadableBefore.remove(href);
        if (m_record.contains(href)) m_removedThere.insert(href);
    }
    return true;
}

// The file's change counter: it moves with each commit of another
// connection's (the window's, another program's).
qint64 Run::bookVersion() { return m_db.scalar("PRAGMA data_version").toLongLong(); }

void Run::readHere() {
    if (m_photoFilesNoted.isEmpty() && recordTablesMade(m_db)) m_photoFilesNoted = notedPhotoFiles(m_db);
    m_photoFiles = m_photoFilesNoted;
    m_here = exchange::mappedFromRows(m_db, shared::programFolder(), m_photoFiles, kPeopleAReadSlice);
}

// What a plan made of a read that the book's change made stale.
void Run::forgetPlan() {
    m_readAgain.clear();
    m_followed.clear();
    m_spousesLeft.clear();
    m_here.clear();
    m_peopleNamed.reset();
    m_changes.clear();
    m_sends.clear();
    m_newSends.clear();
    m_removes.clear();
    m_photosGone.clear();
    m_couplePhotosGone.clear();
}

// What is here is read in short reads beside the window's changes and
// another program's, the plan made from it, and the write's transaction
// writes it only where no change was committed meanwhile (the file's change
// counter tells). Otherwise the book is read again, a few times at most;
// then the sync gives up until the next. The transaction holds nothing slow:
// the network was read before, and the photo files are written after.
bool Run::readAndWriteHere() {
    const Summary before = m_summary;
    // The plan reads an earlier rules' record again into m_record: a book
    // read again starts from the record as it was.
    const QHash<QString, RecordedCard> record = m_record;
    for (int read = 0; read < kReadsOfAChangingBook; ++read) {
        m_record = record;
        const qint64 version = bookVersion();
        readHere();
        plan();
        noteSpousesLeft();
        notePeopleNamed();
        if (stopped() || removalsHeld()) return false;
        {
            platform::Transaction transaction(m_db);
            if (bookVersion() == version) {
                stepTaken("writing");
                writeHere();
                transaction.commit();
                stepTaken("committed");
                return true;
            }
        }
        m_summary = before;
        forgetPlan();
        stepTaken("changed meanwhile");
    }
    m_summary.failure = QStringLiteral("The book kept changing while the sync read it: nothing was synced; the next "
                                       "sync tries again.");
    m_summary.refusedSomething = true;
    return false;
}

void Run::queueSend(RecordedCard after, const MappedPerson& now, const QByteArray& ifMatch) {
    after.mapped = now.serialize();
    // The spouse goes out as a couple of the book's where there is one: a
    // couple removed here later is a change.
    after.coupleHeld = !now.spouseName.isEmpty() && !personEditor::couplesOf(m_db, after.peopleId).isEmpty();
    m_sends.append({ifMatch, after, now});
}

// The record is read without the cards' last texts; the plan needs the text
// of a record made by earlier rules (read again by today's) and of a card
// the server changed (its values weighed against the card as stored).
void Run::readTextsThePlanNeeds() {
    for (RecordedCard& card : m_record) {
        if (!card.textUnread || !card.lastText.isEmpty()) continue;
        bool needed = exchange::mappedByEarlierRules(card.mapped);
        if (!needed) {
            const auto fetched = m_fetched.constFind(card.href);
            needed = fetched != m_fetched.cend() && fetched->reading.unreadable.isEmpty() && fetched->reading.isPerson &&
                     !(fetched->reading.mapped == MappedPerson::deserialize(card.mapped));
        }
        if (needed) card.lastText = lastTextOf(m_db, card.href);
    }
}

// Read before the write's transaction: the record's values are read once,
// not while the write holds the book.
void Run::noteSpousesLeft() {
    for (const RecordedCard& card : std::as_const(m_record)) {
        if (card.coupleHeld || !m_here.contains(card.peopleId)) continue;
        MappedPerson base = MappedPerson::deserialize(card.mapped);
        if (!base.spouseName.isEmpty()) m_spousesLeft.append({card, std::move(base)});
    }
}

// The plan made from what was read (syncPlan.h); the sends' couples as the
// book holds them now.
void Run::plan() {
    readTextsThePlanNeeds();
    Plan planned = planSync(m_record, m_here, m_fetched, m_removedThere, m_book);
    m_readAgain = std::move(planned.readAgain);
    m_followed = std::move(planned.followed);
    m_changes = std::move(planned.changes);
    m_newSends = std::move(planned.newSends);
    m_removes = std::move(planned.removes);
    for (const Send& send : std::as_const(planned.sends)) queueSend(send.after, send.now, send.ifMatch);
    m_unreadable.unite(planned.unreadable);
    m_summary.changedHere += planned.changedHere;
    m_summary.conflicts += planned.conflicts;
    m_summary.unreadable += int(planned.unreadable.size());
    if (!planned.unreadable.isEmpty()) m_summary.refusedSomething = true;
    for (const QString& line : std::as_const(planned.named))
        if (!m_summary.named.contains(line)) m_summary.named.append(line);
}

bool Run::removalsHeld() {
    if (m_allowRemovals) return false;
    const int removals = removalsToHold(m_changes, m_record, m_here, m_removedThere);
    if (removals == 0) return false;
    m_summary.heldRemovals = removals;
    m_summary.refusedSomething = true;
    return true;
}

qint64 Run::addPerson(const MappedPerson& m) {
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (auto it = m.fields.cbegin(); it != m.fields.cend(); ++it) {
        if (!writableColumns().contains(it.key())) continue;
        columns.append(it.key());
        marks.append(QStringLiteral("?"));
        values.append(stored(it.value()));
    }
    m_db.exec(columns.isEmpty() ? QStringLiteral("INSERT INTO People DEFAULT VALUES")
                                : QStringLiteral("INSERT INTO People (%1) VALUES (%2)").arg(columns.join(u','), marks.join(u',')),
              values);
    const qint64 id = m_db.lastInsertId();
    m_touched.insert(id);
    return id;
}

void Run::changePerson(qint64 peopleId, const MappedPerson& m, const MappedPerson& before) {
    QStringList sets;
    QVariantList values;
    for (auto it = m.fields.cbegin(); it != m.fields.cend(); ++it) {
        if (!writableColumns().contains(it.key()) || before.fields.value(it.key()) == it.value()) continue;
        sets.append(it.key() + QStringLiteral(" = ?"));
        values.append(stored(it.value()));
    }
    if (sets.isEmpty()) return;
    m_touched.insert(peopleId);
    values.append(peopleId);
    m_db.exec(QStringLiteral("UPDATE People SET %1 WHERE PeopleID = ?").arg(sets.join(u',')), values);
    personEditor::syncCoupleNames(m_db, peopleId, m.fields.value(QStringLiteral("FirstName")),
                                  m.fields.value(QStringLiteral("LastName")));
}

// The photo the card brings, kept to be written once the change is in the file.
void Run::keepPhotoOf(qint64 peopleId, const Fetched& there, const MappedPerson& before) {
    if (there.reading.mapped.photoHash == before.photoHash) return;
    if (there.staged)
        keepStagedPhoto(m_db, peopleId, there.reading.mapped.photoHash);
    else
        keepPhotoToWrite(m_db, peopleId, there.reading.photo);
}

// Makes the couple the card names where the book can: the spouse found by
// name, a woman and a man, neither in another couple. Returns whether the
// couple is in the book afterwards.
bool Run::coupleOf(qint64 peopleId, const MappedPerson& m, bool heldBefore) {
    if (m.spouseName.isEmpty() && !heldBefore) return false;
    const QList<personEditor::Couple> couples = personEditor::couplesOf(m_db, peopleId);
    if (m.spouseName.isEmpty()) {
        // The server's card names no spouse any more: the couple goes.
        if (heldBefore)
            for (const personEditor::Couple& c : couples) anniversaries::deleteCouple(m_db, c.annId);
        return false;
    }
    const QList<std::pair<qint64, QString>> spouses = spousesNamed(peopleId, m.spouseName);
    const QString gender = m_peopleNamed->gender.value(peopleId);
    const anniversaries::WeddingDate date = weddingDateOf(m.anniversary);
    const QString person = shownName(m);
    if (spouses.size() != 1) {
        if (!heldBefore)
            name(person, spouses.isEmpty() ? QStringLiteral("the spouse %1 is not in the book; the couple stays on the server")
                                                 .arg(m.spouseName)
                                           : QStringLiteral("more than one %1 in the book; the couple stays on the server")
                                                 .arg(m.spouseName));
        return heldBefore && !couples.isEmpty();
    }
    const auto& [spouse, spouseGender] = spouses[0];
    for (const personEditor::Couple& c : couples) {
        if (c.wife.toLongLong() == spouse || c.husband.toLongLong() == spouse) {
            if (anniversaries::dateCopiesOf(m_db, peopleId) != date)
                recordCouple(c.wife.toLongLong(), c.husband.toLongLong(), date);
            return true;
        }
    }
    const bool wifeAndHusband = (gender == QLatin1String("Female") && spouseGender == QLatin1String("Male")) ||
                                (gender == QLatin1String("Male") && spouseGender == QLatin1String("Female"));
    if (!wifeAndHusband) {
        name(person, QStringLiteral("married to %1 on the server; give both a gender (a woman and a man) and the next "
                                    "sync makes the couple")
                         .arg(m.spouseName));
        return false;
    }
    if (!couples.isEmpty() || !personEditor::couplesOf(m_db, spouse).isEmpty()) {
        name(person, QStringLiteral("married to %1 on the server, but one of them is in another couple here; left as it "
                                    "is")
                         .arg(m.spouseName));
        return false;
    }
    const qint64 wife = gender == QLatin1String("Female") ? peopleId : spouse;
    const qint64 husband = wife == peopleId ? spouse : peopleId;
    recordCouple(wife, husband, date);
    return true;
}

// The people of the book (but `peopleId`) the card's spouse reference
// names, by the import's rules: by the UID of a card that stands for them
// (the server's, or the one this book gives them), or by name in either
// order; each as its key and gender.
QList<std::pair<qint64, QString>> Run::spousesNamed(qint64 peopleId, const QString& reference) {
    bringPeopleNamedUpToDate();
    QList<std::pair<qint64, QString>> found;
    for (const qint64 id : m_peopleNamed->index.named(reference))
        if (id != peopleId) found.append({id, m_peopleNamed->gender.value(id)});
    return found;
}

void Run::namePerson(qint64 id, const QString& first, const QString& last, const QString& gender) {
    exchange::NamedPerson person{first, last, {}, m_peopleNamed->cardUids.value(id)};
    if (!m_peopleNamed->identity.isNull()) person.uids << exchange::cardUid(m_peopleNamed->identity, id);
    m_peopleNamed->index.add(id, person);
    m_peopleNamed->gender.insert(id, gender);
}

// Before the write's transaction, where the write may look for a spouse:
// the people as read (their names as the columns hold them) and their cards
// as the record holds them.
void Run::notePeopleNamed() {
    bool looks = !m_spousesLeft.isEmpty();
    for (const Change& c : std::as_const(m_changes))
        looks = looks || ((c.kind == Change::Take || c.kind == Change::Add) && !c.value.spouseName.isEmpty());
    if (!looks) return;
    m_peopleNamed.emplace();
    m_peopleNamed->identity = exchange::keptBookIdentity(m_db);
    if (!m_otherBook)
        for (const RecordedCard& card : std::as_const(m_record)) m_peopleNamed->cardUids[card.peopleId].append(card.uid);
    for (QStringList& uids : m_peopleNamed->cardUids) uids.sort();
    const QString first = QStringLiteral("FirstName"), last = QStringLiteral("LastName"), gender = QStringLiteral("Gender");
    for (auto it = m_here.cbegin(); it != m_here.cend(); ++it)
        namePerson(it.key(), it->fields.value(first), it->fields.value(last), it->fields.value(gender));
    // The names the write brings, keyed now rather than with the lock held.
    for (const Change& c : std::as_const(m_changes))
        if (c.kind == Change::Take || c.kind == Change::Add)
            m_peopleNamed->index.keyNamesAhead({c.value.fields.value(first), c.value.fields.value(last), {}, {}});
}

// Inside the write, once it has added and changed everyone (the couples
// change no one's name, gender or card): those it touched, and those whose
// cards it recorded otherwise, read again. Made whole here, in one read,
// where it was not made before, the book's identity came meanwhile, or the
// write touched a good part of the book (a first sync adds everyone).
void Run::bringPeopleNamedUpToDate() {
    if (m_peopleNamed && m_peopleNamed->upToDate) return;
    const QUuid identity = exchange::keptBookIdentity(m_db);
    const bool whole = !m_peopleNamed || m_peopleNamed->identity != identity ||
                       m_touched.size() * 4 > m_peopleNamed->gender.size();
    if (whole) {
        if (m_peopleNamed) {
            m_peopleNamed->index.forgetPeople();  // the names' keys are kept
            m_peopleNamed->gender.clear();
            m_peopleNamed->cardUids.clear();
        } else {
            m_peopleNamed.emplace();
        }
        m_peopleNamed->identity = identity;
    }
    QHash<qint64, QStringList> uids;
    platform::Statement cards(m_db, "SELECT PeopleID, Uid FROM SyncedCards");
    while (cards.step()) uids[cards.integer(0)].append(QString::fromUtf8(cards.text(1)));
    for (QStringList& list : uids) list.sort();
    if (whole) {
        m_peopleNamed->cardUids = std::move(uids);
        platform::Statement people(m_db, "SELECT PeopleID, FirstName, LastName, Gender FROM People");
        while (people.step())
            namePerson(people.integer(0), QString::fromUtf8(people.text(1)), QString::fromUtf8(people.text(2)),
                       QString::fromUtf8(people.text(3)));
    } else {
        QSet<qint64> again = m_touched;
        for (auto it = uids.cbegin(); it != uids.cend(); ++it)
            if (m_peopleNamed->cardUids.value(it.key()) != it.value()) again.insert(it.key());
        for (auto it = m_peopleNamed->cardUids.cbegin(); it != m_peopleNamed->cardUids.cend(); ++it)
            if (!uids.contains(it.key())) again.insert(it.key());
        m_peopleNamed->cardUids = std::move(uids);
        for (const qint64 id : std::as_const(again)) {
            m_peopleNamed->index.remove(id);
            m_peopleNamed->gender.remove(id);
            platform::Statement person(m_db, "SELECT FirstName, LastName, Gender FROM People WHERE PeopleID = ?", {id});
            if (person.step())
                namePerson(id, QString::fromUtf8(person.text(0)), QString::fromUtf8(person.text(1)),
                           QString::fromUtf8(person.text(2)));
        }
    }
    m_peopleNamed->upToDate = true;
}

void Run::writeHere() {
    m_touched.clear();
    makeRecordTables(m_db);
    if (m_otherBook) m_db.exec("DELETE FROM SyncedCards");
    for (const RecordedCard& card : std::as_const(m_confirmed)) storeCard(m_db, card);
    for (const RecordedCard& card : std::as_const(m_readAgain)) storeCard(m_db, card);
    for (const auto& [peopleId, followed, before] : std::as_const(m_followed)) changePerson(peopleId, followed, before);
    for (const RecordedCard& card : std::as_const(m_newSends)) storeCard(m_db, card);
    QList<std::pair<qint64, Change*>> couplesToLook;
    for (Change& c : m_changes) {
        switch (c.kind) {
        case Change::Record:
            storeCard(m_db, c.card);
            break;
        case Change::Remove:
            dropCard(m_db, c.card.href);
            if (c.dropOnly) break;
            if (m_here.contains(c.card.peopleId)) {
                const QList<personEditor::Couple> couples = personEditor::couplesOf(m_db, c.card.peopleId);
                personEditor::deletePersonWithCouples(m_db, c.card.peopleId, couples);
                m_touched.insert(c.card.peopleId);
                m_photosGone.append(c.card.peopleId);
                for (const personEditor::Couple& couple : couples) m_couplePhotosGone.append(couple.annId);
                ++m_summary.removedHere;
            }
            break;
        case Change::Take:
            changePerson(c.card.peopleId, c.value, c.before);
            if (!c.fetchedHref.isEmpty() && c.value.photoHash != c.before.photoHash)
                keepPhotoOf(c.card.peopleId, m_fetched[c.fetchedHref], c.before);
            storeCard(m_db, c.card);
            couplesToLook.append({c.card.peopleId, &c});
            break;
        case Change::Add:
            c.card.peopleId = addPerson(c.value);
            if (!c.value.photoHash.isEmpty()) keepPhotoOf(c.card.peopleId, m_fetched[c.fetchedHref], {});
            storeCard(m_db, c.card);
            couplesToLook.append({c.card.peopleId, &c});
            ++m_summary.addedHere;
            break;
        }
    }
    // Couples once every person is in: a card may name a spouse it brings.
    for (auto& [peopleId, c] : couplesToLook) {
        const bool held = coupleOf(peopleId, c->value, c->coupleHeld);
        if (held != c->card.coupleHeld) {
            c->card.coupleHeld = held;
            noteCoupleHeld(m_db, c->card.href, held);
        }
    }
    // Spouses left on the server before: made here once the book can.
    for (const auto& [card, base] : std::as_const(m_spousesLeft)) {
        if (!personEditor::couplesOf(m_db, card.peopleId).isEmpty()) continue;
        const auto stillThere = m_db.rows("SELECT CoupleHeld FROM SyncedCards WHERE Href = ?", {card.href});
        if (stillThere.isEmpty() || stillThere[0].value(0).toBool()) continue;
        if (coupleOf(card.peopleId, base, false))
            noteCoupleHeld(m_db, card.href, true);
    }
    if (std::exchange(m_couplesToTidy, false)) anniversaries::tidyCouples(m_db);
    for (const Change& c : std::as_const(m_changes))
        if (c.send) {
            RecordedCard after = c.card;
            queueSend(after, c.sent, c.ifMatch);
        }
    // Each change is recorded at the values it goes at before it goes.
    for (const Send& send : std::as_const(m_sends))
        if (!send.ifMatch.isEmpty())
            m_db.exec("UPDATE SyncedCards SET Sending = ? WHERE Href = ?", {send.now.serialize(), send.after.href});
    // Those fetched again now and still unreadable stay to fetch; those not
    // fetched now (a round that fetched nothing) stay as they were.
    QSet<QString> unreadable = m_unreadable;
    for (const QString& href : std::as_const(m_unreadableBefore))
        if (!m_fetched.contains(href) && !m_removedThere.contains(href)) unreadable.insert(href);
    storeUnreadableCards(m_db, unreadable);
    m_recordedBook.url = m_book.url.toString();
    if (!m_token.isEmpty() || !m_recordedBook.syncCollection || m_tokenDropped) m_recordedBook.token = m_token;
    storeBook(m_db, m_recordedBook);
    notePhotoFiles(m_db, m_photoFiles, m_photoFilesNoted);
}

// The photos of the changes just committed, each through a file renamed
// into place, then the record of them; those of people removed go.
void Run::writePhotos() {
    for (qint64 id : std::as_const(m_photosGone)) QFile::remove(personPhotos::photoPath(id));
    for (qint64 id : std::as_const(m_couplePhotosGone)) QFile::remove(personPhotos::couplePhotoPath(id));
    finishPhotos(m_db);
    stepTaken("photos");
}

// Where the People columns of a card differ, the words for what differs.
QStringList differingFields(const MappedPerson& a, const MappedPerson& b) {
    static const QList<std::pair<QStringList, QString>> words = {
        {{"Street", "SecondAddress", "City", "Province", "Postal", "Country"}, QStringLiteral("address")},
        {{"FirstName", "LastName"}, QStringLiteral("name")},
        {{"Phone"}, QStringLiteral("home phone")},
        {{"Mobile"}, QStringLiteral("cell phone")},
        {{"Business"}, QStringLiteral("work phone")},
        {{"Email"}, QStringLiteral("e-mail")},
        {{"BirthMonth", "BirthDate", "BirthYear"}, QStringLiteral("birthday")},
        {{"Gender"}, QStringLiteral("gender")},
        {{"Notes"}, QStringLiteral("notes")},
    };
    QStringList out;
    for (const auto& [columns, word] : words)
        for (const QString& column : columns)
            if (a.fields.value(column) != b.fields.value(column)) {
                out.append(word);
                break;
            }
    return out;
}

// A server may store a card otherwise than it was sent (DAViCal takes the
// escapes out of an address), and say no ETag for it, or the ETag of what
// was sent while it lists another for what it stored. Such a card is read
// back right after its send: the card as stored is the record's last text
// and its ETag the record's, while the values sent stay the record's
// values. So only a later change of the stored card is the server's change.
// A card the server could not be asked about is recorded unconfirmed, for
// the next sync to read back.
void Run::readBackStored(QList<RecordedCard>& taken) {
    for (RecordedCard& card : taken) card.unconfirmed = false;
    std::vector<QString> answeredWithEtag;
    for (const RecordedCard& card : std::as_const(taken))
        if (!card.etag.isEmpty()) answeredWithEtag.push_back(card.href);
    if (!answeredWithEtag.empty()) {
        const auto listed = m_client.etagsOf(m_book, answeredWithEtag);
        QHash<QString, QByteArray> etags;
        for (const auto& card : listed.value) etags.insert(card.href, card.etag);
        for (RecordedCard& card : taken) {
            if (card.etag.isEmpty()) continue;
            if (listed.trouble) card.unconfirmed = true;
            else if (etags.contains(card.href) && etags.value(card.href) != card.etag) card.etag.clear();
        }
    }
    std::vector<QString> hrefs;
    for (const RecordedCard& card : std::as_const(taken))
        if (card.etag.isEmpty()) hrefs.push_back(card.href);
    if (hrefs.empty()) return;
    const auto stored = m_client.fetch(m_book, hrefs);
    QHash<QString, const platform::dav::Card*> byHref;
    if (!stored.trouble)
        for (const auto& card : stored.value) byHref.insert(card.href, &card);
    for (RecordedCard& card : taken) {
        if (!card.etag.isEmpty()) continue;
        const platform::dav::Card* as = byHref.value(card.href);
        if (!as) {
            card.unconfirmed = true;  // the next sync reads it back
            continue;
        }
        card.etag = as->etag;
        card.lastText = as->text;
        sayStoredOtherwise(card, as->text);
    }
}

// A card sent when the server could not be asked afterwards how it stored
// it: the card found now (listed with another ETag than the send's answer)
// is its stored form, taken as the read-back right after the send would
// have, before the plan weighs it.
void Run::confirmStored() {
    for (RecordedCard& card : m_record) {
        if (!card.unconfirmed) continue;
        const auto fetched = m_fetched.constFind(card.href);
        if (fetched == m_fetched.cend()) {
            const auto listed = m_listed.constFind(card.href);
            if (listed == m_listed.cend() || card.etag.isEmpty() || listed.value() != card.etag) continue;
        } else if (fetched->reading.unreadable.isEmpty() && fetched->reading.isPerson) {
            card.etag = fetched->card.etag;
            card.lastText = fetched->card.text;
            sayStoredOtherwise(card, fetched->card.text);
            m_fetched.erase(fetched);
        }
        card.unconfirmed = false;
        m_confirmed.append(card);
    }
}

// An owned value stored otherwise than sent is said once.
void Run::sayStoredOtherwise(const RecordedCard& card, const QByteArray& stored) {
    const CardReading reading = exchange::readCard(stored);
    if (!reading.unreadable.isEmpty() || !reading.isPerson) return;
    const MappedPerson sent = MappedPerson::deserialize(card.mapped);
    const QStringList changed = differingFields(sent, reading.mapped);
    if (!changed.isEmpty())
        m_summary.named.append(QStringLiteral("The server changed the %1 of %2 when it stored it.")
                                   .arg(changed.join(QStringLiteral(", ")), shownName(sent)));
}

bool Run::sendAll() {
    bool again = false;
    QList<RecordedCard> taken;
    QList<QString> removed;
    auto record = [&] {
        if (taken.isEmpty() && removed.isEmpty()) return;
        readBackStored(taken);
        platform::Transaction transaction(m_db);
        for (const RecordedCard& card : std::as_const(taken)) storeCard(m_db, card);
        for (const QString& href : std::as_const(removed)) dropCard(m_db, href);
        transaction.commit();
        taken.clear();
        removed.clear();
        stepTaken("recorded");
    };
    // An answer ends the sends (a failure), asks for another round (changed
    // on the server meanwhile, or a new card a sync cut short had sent: the
    // next round fetches and merges it), or is taken.
    enum class Answered { Failed, ChangedThere, Taken };
    auto answered = [&](const platform::dav::Trouble& trouble, bool changedThere) {
        progress();
        // A book the user may read and not change: the sends stop, and what
        // changed here stays to send.
        if (trouble.failure == Failure::Forbidden) {
            m_readOnly = true;
            return Answered::Failed;
        }
        if (failed(trouble)) return Answered::Failed;
        stepTaken("sent");
        if (!changedThere) return Answered::Taken;
        again = true;
        return Answered::ChangedThere;
    };
    if (m_sends.isEmpty() && m_removes.isEmpty()) return false;
    // A book the user may only read is sent nothing. Asked only when there
    // is something to send: a quiet sync makes no request for it.
    if (!m_writableAsked) {
        const auto state = m_client.state(m_book);
        if (!state.trouble) m_writable = state.value.writable;
        m_writableAsked = true;
    }
    if (m_writable == false) {
        m_readOnly = true;
        keptHere(0, {});
        return false;
    }
    m_total += int(m_sends.size() + m_removes.size());
    qsizetype sent = 0;
    for (const Send& s : std::as_const(m_sends)) {
        if (stopped()) break;
        ++sent;
        RecordedCard after = s.after;
        if (after.textUnread && after.lastText.isEmpty()) after.lastText = lastTextOf(m_db, after.href);
        after.lastText = exchange::cardToSend(
            s.now, s.now.photoHash.isEmpty() ? QByteArray() : photoJpeg(after.peopleId), after.lastText, after.uid);
        bool changedThere = false;
        const auto answer = m_client.put(after.href, after.lastText, s.ifMatch, &changedThere);
        const Answered a = answered(answer.trouble, changedThere);
        if (a == Answered::Failed) break;
        if (a == Answered::ChangedThere) {
            m_changedWhileSent.insert(after.href);
            m_changedWhileSentNames.append(shownName(s.now));
            continue;
        }
        after.etag = answer.value;
        after.pending = false;
        taken.append(after);
        if (s.ifMatch.isEmpty())
            ++m_summary.sentNew;
        else
            ++m_summary.changedThere;
        if (taken.size() >= kSendsRecordedTogether) record();
    }
    for (const auto& [href, etag] : std::as_const(m_removes)) {
        if (stopped() || m_summary.trouble || m_readOnly) break;
        bool changedThere = false;
        const auto answer = m_client.remove(href, etag, &changedThere);
        const Answered a = answered(answer.trouble, changedThere);
        if (a == Answered::Failed) break;
        if (a == Answered::ChangedThere) {
            m_changedWhileSent.insert(href);
            m_changedWhileSentNames.append(shownName(MappedPerson::deserialize(m_record.value(href).mapped)));
            continue;
        }
        removed.append(href);
        ++m_summary.removedThere;
    }
    record();
    if (m_readOnly) keptHere(sent - 1, removed);
    return again;
}

// The people changed here that a book which takes no changes keeps here:
// the send refused and those after it, and every removal not made. Each
// sync tries again, and says how many wait.
void Run::keptHere(qsizetype refusedSend, const QList<QString>& removed) {
    QStringList names;
    for (qsizetype i = std::max<qsizetype>(refusedSend, 0); i < m_sends.size(); ++i)
        names.append(shownName(m_sends[i].now));
    for (const auto& [href, etag] : std::as_const(m_removes))
        if (!removed.contains(href))
            names.append(shownName(MappedPerson::deserialize(m_record.value(href).mapped)) +
                         QStringLiteral(" (removed here)"));
    m_summary.keptHere += int(names.size());
    for (const QString& who : std::as_const(names)) m_summary.named.append(who + QStringLiteral(": changed here, waiting to send"));
}

bool Run::round(bool first) {
    if (!listServer(first) || stopped()) return false;
    if (!fetchChanged() || stopped()) return false;
    confirmStored();
    stepTaken("listed");
    if (!readAndWriteHere()) return false;
    writePhotos();
    return sendAll();
}

QString countLine(const char* where, int added, int changed, int removed) {
    return QStringLiteral("%1: %2 added, %3 changed, %4 removed.")
        .arg(QLatin1String(where))
        .arg(added)
        .arg(changed)
        .arg(removed);
}

}  // namespace

namespace {

// Writes the photos a committed sync kept to write (a sync cut short before
// it wrote them left them), each through a file renamed into place, and
// takes the record's photo hash from the bytes written, noting the file as
// written: the file is not read back. A staged photo's file is renamed into
// place as the card's reading made it (copied first for each other person
// with the same picture); a photo kept as the card gave it is decoded here.
void finishPhotos(platform::Database& db) {
    if (!recordTablesMade(db)) return;
    const QHash<qint64, QByteArray> photos = photosToWrite(db);
    const QHash<qint64, QByteArray> staged = stagedPhotos(db);
    if (photos.isEmpty() && staged.isEmpty()) return;
    QHash<qint64, std::optional<exchange::HashedPhotoFile>> written;
    for (auto it = photos.cbegin(); it != photos.cend(); ++it) {
        const QString path = personPhotos::photoPath(it.key());
        if (it.value().isEmpty()) {
            QFile::remove(path);
            written.insert(it.key(), std::nullopt);
            continue;
        }
        const QByteArray bitmap = exchange::photoBitmapOf(it.value());
        if (!personPhotos::writeBitmapBytes(path, bitmap)) continue;
        if (const auto stamp = exchange::photoFileStamp(path))
            written.insert(it.key(), exchange::HashedPhotoFile{*stamp, exchange::photoContentHash(bitmap)});
    }
    QHash<QByteArray, int> usesLeft;
    for (const QByteArray& hash : staged) ++usesLeft[hash];
    for (auto it = staged.cbegin(); it != staged.cend(); ++it) {
        const QString path = personPhotos::photoPath(it.key());
        const QString from = stagedPhotoPath(it.value());
        bool placed = false;
        if (--usesLeft[it.value()] > 0) {
            QFile file(from);
            placed = file.open(QIODevice::ReadOnly) && personPhotos::writeBitmapBytes(path, file.readAll());
        } else {
            placed = ::rename(QFile::encodeName(from).constData(), QFile::encodeName(path).constData()) == 0;
        }
        if (!placed) continue;
        if (const auto stamp = exchange::photoFileStamp(path))
            written.insert(it.key(), exchange::HashedPhotoFile{*stamp, it.value()});
    }
    QList<qint64> people = photos.keys();
    people.append(staged.keys());
    // The record's photo hash, as the file now on disk gives it.
    platform::Transaction transaction(db);
    makeRecordTables(db);
    const QString folder = shared::programFolder();
    for (const qint64 id : std::as_const(people)) {
        photoWritten(db, id);
        const auto file = written.constFind(id);
        if (file != written.cend()) notePhotoFile(db, id, *file);
        const auto rows = db.rows("SELECT Href, Mapped FROM SyncedCards WHERE PeopleID = ?", {id});
        if (rows.isEmpty()) continue;
        MappedPerson base = MappedPerson::deserialize(rows[0].value(1).toByteArray());
        const QByteArray hash = file == written.cend() ? exchange::mappedFromRow(db, id, folder).photoHash
                                : file->has_value()    ? (*file)->hash
                                                       : QByteArray();
        if (hash == base.photoHash) continue;
        base.photoHash = hash;
        db.exec("UPDATE SyncedCards SET Mapped = ? WHERE Href = ?", {base.serialize(), rows[0].value(0)});
    }
    transaction.commit();
}

}  // namespace

QString Summary::text() const {
    QStringList lines;
    if (trouble) lines.append(trouble.sentence());
    if (!failure.isEmpty()) lines.append(failure);
    if (heldRemovals > 0) lines.append(heldRemovalsSentence(heldRemovals));
    if (keptHere > 0)
        lines.append(QStringLiteral("The server takes no changes to this address book: %1 people changed here stay here.")
                         .arg(keptHere));
    if (!trouble && failure.isEmpty() && heldRemovals == 0) {
        lines.append(countLine("Here", addedHere, changedHere, removedHere));
        lines.append(QStringLiteral("On the server: %1 sent new, %2 changed, %3 removed.")
                         .arg(sentNew)
                         .arg(changedThere)
                         .arg(removedThere));
        lines.append(QStringLiteral("Conflicts: %1.").arg(conflicts));
        if (unreadable > 0) lines.append(QStringLiteral("Cards that could not be read: %1.").arg(unreadable));
    }
    for (const QString& n : named) lines.append(QStringLiteral("  ") + n);
    return lines.join(QLatin1Char('\n'));
}

QString heldRemovalsSentence(int removals) {
    return QStringLiteral("The server lists %1 fewer people than last time. Open Database > Sync with a server… to "
                          "decide.")
        .arg(removals);
}

Summary syncBook(const QString& databasePath, const Connection& connection, const Progress& progress) {
    Summary summary;
    // The job's stop (none outside a job) ends a request under way.
    std::atomic_bool requestsStop{false};
    const std::stop_callback stopping(platform::jobStopToken(), [&requestsStop] { requestsStop = true; });
    platform::dav::Client client({connection.bookUrl, connection.user, connection.password,
                                  connection.pinnedCertificate},
                                 &requestsStop);
    try {
        platform::Database db(databasePath);
        db.nameCommits(kCommitsBySync);
        finishPhotos(db);
        removeStagedPhotosOfNobody(db, nullptr);
        const platform::dav::AddressBook book{connection.bookUrl, {}, false, {}};
        QSet<QString> changedWhileSent, staged;
        QStringList unsent;
        for (int round = 0; round < kRounds; ++round) {
            Run run(db, client, book, summary, progress, changedWhileSent, staged, connection.allowRemovals);
            const bool again = run.round(round == 0);
            unsent = again ? run.changedWhileSentNames() : QStringList();
            if (!again) break;
        }
        if (!staged.isEmpty()) removeStagedPhotosOfNobody(db, &staged);
        // Refused at every round as changed on the server meanwhile: left to
        // send, and said.
        if (!unsent.isEmpty() && !summary.trouble) {
            summary.refusedSomething = true;
            for (const QString& who : std::as_const(unsent))
                summary.named.append(who + QStringLiteral(": the server refused the change at each of %1 tries, as "
                                                          "changed there meanwhile; it stays to send")
                                               .arg(kRounds));
        }
        if (syncStopped() && !summary.trouble) {
            summary.trouble.failure = Failure::Stopped;
            summary.trouble.server = connection.bookUrl.adjusted(QUrl::RemoveUserInfo).authority();
            summary.refusedSomething = true;
        }
    } catch (const platform::DbError& e) {
        summary.failure = e.message();
        summary.refusedSomething = true;
    }
    summary.requests = client.requestsMade();
    return summary;
}

Summary syncOnce(const QString& databasePath, const Account& account, const QString& password,
                 const Progress& progress, bool allowRemovals) {
    return syncBook(databasePath,
                    {QUrl(account.bookUrl), account.user, password, account.pinnedCertificate, allowRemovals},
                    progress);
}

void forgetRecord(platform::Database& db) {
    platform::Transaction transaction(db);
    dropRecord(db);
    transaction.commit();
}

void watchSyncSteps(std::function<void(const char* step)> watcher) { stepWatcher() = std::move(watcher); }

}  // namespace cardSync
