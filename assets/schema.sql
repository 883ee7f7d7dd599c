-- The database delivered with a new program folder: every table, the one
-- Options row and the fixed rows of the statistics tables.
-- Yes/No fields are declared BOOLEAN (1, 0 or NULL); the data layer reads
-- them as booleans that can be Null.

CREATE TABLE People (
  PeopleID      INTEGER PRIMARY KEY AUTOINCREMENT,
  LastName      TEXT COLLATE NOCASE,
  FirstName     TEXT COLLATE NOCASE,
  SpouseFirst   TEXT COLLATE NOCASE,
  SpouseLast    TEXT COLLATE NOCASE,
  SecondAddress TEXT COLLATE NOCASE,
  City          TEXT COLLATE NOCASE,
  Province      TEXT COLLATE NOCASE,
  Country       TEXT COLLATE NOCASE,
  Phone         TEXT COLLATE NOCASE,
  Mobile        TEXT COLLATE NOCASE,
  Email         TEXT COLLATE NOCASE,
  Business      TEXT COLLATE NOCASE,
  Postal        TEXT COLLATE NOCASE,
  BirthMonth    TEXT COLLATE NOCASE,
  BirthDate     TEXT COLLATE NOCASE,
  BirthYear     TEXT COLLATE NOCASE,
  AnnMonth      TEXT COLLATE NOCASE,
  AnnDate       TEXT COLLATE NOCASE,
  AnnYear       TEXT COLLATE NOCASE,
  Street        TEXT COLLATE NOCASE,
  Gender        TEXT COLLATE NOCASE,
  Notes         TEXT COLLATE NOCASE,
  Convert       BOOLEAN DEFAULT 0
);

-- Values of a person's card too long or too binary for a line of Notes (a
-- key, a logo, a sound, a photo beyond the first), kept whole to go out as
-- they came; they go with the person. Made on demand in a file an earlier
-- version made (hence IF NOT EXISTS).
CREATE TABLE IF NOT EXISTS KeptValues (
  KeptID     INTEGER PRIMARY KEY AUTOINCREMENT,
  PeopleID   INTEGER NOT NULL,
  Name       TEXT NOT NULL,
  GroupName  TEXT,
  Params     TEXT,
  MediaType  TEXT,
  Data       BLOB
);
CREATE INDEX IF NOT EXISTS KeptValuesOfPerson ON KeptValues (PeopleID);
CREATE TRIGGER IF NOT EXISTS KeptValuesGoWithThePerson AFTER DELETE ON People
BEGIN
  DELETE FROM KeptValues WHERE PeopleID = old.PeopleID;
END;

CREATE TABLE Ann (
  AnnID        INTEGER PRIMARY KEY AUTOINCREMENT,
  Spouse1ID    INTEGER,
  Spouse1First TEXT COLLATE NOCASE,
  Spouse1Last  TEXT COLLATE NOCASE,
  Spouse2ID    INTEGER,
  Spouse2First TEXT COLLATE NOCASE,
  Spouse2Last  TEXT COLLATE NOCASE,
  AnnMonth     TEXT COLLATE NOCASE,
  AnnDate      TEXT COLLATE NOCASE,
  AnnYear      TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX Spouse1ID ON Ann (Spouse1ID);
CREATE UNIQUE INDEX Spouse2ID ON Ann (Spouse2ID);

-- Date is ISO text YYYY-MM-DD; Time is HH:MM:SS or NULL.
CREATE TABLE Reminders (
  ID     INTEGER PRIMARY KEY AUTOINCREMENT,
  Date   TEXT NOT NULL,
  Event  TEXT COLLATE NOCASE,
  Month  TEXT COLLATE NOCASE,
  Time   TEXT,
  Notes  TEXT COLLATE NOCASE
);

CREATE TABLE Options (
  OptionsID       INTEGER PRIMARY KEY,
  WindowState     BOOLEAN,
  Theme           INTEGER,
  ToolTips        BOOLEAN,
  BirthAudio      BOOLEAN,
  BirthOnce       BOOLEAN,
  BirthMany       BOOLEAN,
  BirthLength     INTEGER,
  AnnAudio        BOOLEAN,
  AnnOnce         BOOLEAN,
  AnnMany         BOOLEAN,
  AnnLength       INTEGER,
  CalAudio        BOOLEAN,
  CalOnce         BOOLEAN,
  CalMany         BOOLEAN,
  CalLength       INTEGER,
  TextMessage     BOOLEAN,
  AudioMessage    BOOLEAN,
  ReminderOnStart BOOLEAN
);
-- Normal window, the Sports theme, tips on; no kind of reminder set yet,
-- notices by text and by sound at start-up once one is.
INSERT INTO Options VALUES (1, 0, 0, 0,  0, 0, 0, NULL,  0, 0, 0, NULL,  0, 0, 0, NULL,  1, 1, 1);

CREATE TABLE TotalAnn (Month TEXT PRIMARY KEY, Total INTEGER NOT NULL DEFAULT 0);
CREATE TABLE TotalBirthdays (Month TEXT PRIMARY KEY, Total INTEGER NOT NULL DEFAULT 0);
CREATE TABLE TotalAge (Age TEXT PRIMARY KEY, Total INTEGER NOT NULL DEFAULT 0);
INSERT INTO TotalAnn (Month) VALUES ('Jan'),('Feb'),('Mar'),('Apr'),('May'),('Jun'),('Jul'),('Aug'),('Sep'),('Oct'),('Nov'),('Dec');
INSERT INTO TotalBirthdays (Month) VALUES ('Jan'),('Feb'),('Mar'),('Apr'),('May'),('Jun'),('Jul'),('Aug'),('Sep'),('Oct'),('Nov'),('Dec');
INSERT INTO TotalAge (Age) VALUES ('<10'),('10-19'),('20-29'),('30-39'),('40-49'),('50-59'),('60-69'),('70-79'),('80-89'),('>89');

-- Columns a later version brought. A file made before one is not refused:
-- the start adds it where the file can be written, and where it cannot the
-- program takes the column's default.
-- CalendarFile: the calendar file for other programs is kept current.
ALTER TABLE Options ADD COLUMN CalendarFile BOOLEAN DEFAULT 0;
-- BookId: the book's identity, made once at its first export, from which
-- every UID given to another program is made.
ALTER TABLE Options ADD COLUMN BookId TEXT;
