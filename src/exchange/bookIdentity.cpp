#include "bookIdentity.h"

#include "platform/data/database.h"

namespace exchange {

namespace {

// The identity kept in the file, or a null one; the column is missing in a
// file no version that adds it has written yet.
QUuid keptIdentity(platform::Database& db) {
    try {
        return QUuid::fromString(db.scalar("SELECT BookId FROM Options ORDER BY OptionsID LIMIT 1").toString());
    } catch (const platform::DbError&) {
        return {};
    }
}

}  // namespace

QUuid keptBookIdentity(platform::Database& db) { return keptIdentity(db); }

BookIdentity bookIdentity(platform::Database& db) {
    if (const QUuid kept = keptIdentity(db); !kept.isNull()) return {kept, true};
    const QUuid made = QUuid::createUuid();
    // One change: the look at whether the file takes changes and the write
    // share one wait for another program's lock.
    const platform::ChangeUnderWay change;
    if (db.canWrite()) {
        try {
            platform::Transaction write(db);
            if (db.rows("SELECT 1 FROM pragma_table_info('Options') WHERE name = 'BookId'").isEmpty())
                db.exec("ALTER TABLE Options ADD COLUMN BookId TEXT");
            // Another copy of the program may have given it one meanwhile:
            // the first given stays.
            db.exec("UPDATE Options SET BookId = ? WHERE BookId IS NULL OR BookId = ''",
                    {made.toString(QUuid::WithoutBraces)});
            write.commit();
            if (const QUuid kept = keptIdentity(db); !kept.isNull()) return {kept, true};
        } catch (const platform::FileInUseError&) {
            // Another program's lock outlasted the wait: a later export would
            // not find this identity, so none is used.
            throw;
        } catch (const platform::DbError&) {
            // Refused otherwise (damage found by the write): none kept.
        }
    }
    return {made, false};
}

QString identityNotKeptText() {
    return QStringLiteral(
        "The database cannot be written, so the book could not keep an identity of its own: this export's cards "
        "and events have identities of their own, and a later export will add them again in another program "
        "rather than update them.");
}

}  // namespace exchange
