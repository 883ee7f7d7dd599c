#pragma once
// Which threads meet the database file, what each holds, and how the end
// stops each: the data room in one page. Nothing to include; each part named
// here is told in its own header.
//
// The window's thread. Every page's reads and every change the user makes,
// through Database (a pool keeps idle connections for the next page; a file
// found damaged is read from its salvaged copy in memory, salvage.h). It is
// the one writer of the user's rows and settings: a change is one
// Transaction. It waits for another program's lock up to lockWaitMs(),
// running its events in short steps (the window repaints, the wait pointer
// shows, input is held for after the change: keptInput.h), then refuses the
// change in fileTrouble's words (a lock that a job's write of the program's
// own holds is waited for to its end, uncounted: it is no other program's);
// the input held comes after that message, and a change it would begin is
// dropped (DroppedChanges). A
// change also waits for the check of the whole file (fileCheck.h); a page
// on a damaged file waits for its salvage. The charts count the statistics
// here as they open (modConvert.h), through indexes of their own.
//
// Jobs (job.h): one thread each, with connections of their own opened by
// JobRun::open and closed on that thread when the work returns. Each waits
// for a lock (another program's, or the window's own write) up to
// lockWaitMs() unless stopped, in the one busy handler of job.cpp.
// - The lists of everyone (listRows.h): read only.
// - The check of the whole file (fileCheck.h, kind "check"): reads; where
//   only indexes disagree with their tables, it rebuilds them in one
//   BEGIN IMMEDIATE ... COMMIT.
// - The salvage of a file found damaged (salvage.h, kind "salvage"): reads
//   the file read-only and writes only its own copy in memory.
// - Compaction, the repair's write-back and kept damaged copy, and a backup
//   (databaseMaintenance.h, awaitWorkBeside): the one writer while they run,
//   as the window's thread waits for them and takes no other change.
// The window's thread waits for a job with Job::await: events go on, the
// wait is shown, input waits (kept aside and given back once the wait ends,
// keptInput.h, so a close the window system keeps with the input, as the
// window manager's on Qt's xcb platform, is seen); where the wait keeps nothing of the user's
// (the salvage), a close of the main window ends the program there; during
// compaction, the repair or a backup a close stops the job and, where the
// program's end ends the process (the program's own run), ends the program
// there too, without waiting for the work (below); elsewhere (a test that
// starts the program again) once the wait is over.
//
// Work that never opens the file (core/background.h: the sound module, a
// picture read ahead, the kept-current calendar file written from rows the
// window's thread read) is told to stop at the end and never waited for.
//
// The end (MdiAlmanor::Unload, kinfolio::stop): stopEveryJob() stops every job (its
// statement interrupted, its lock wait given up); the work that waited for a
// check runs; the pages unload, writing their last settings on the window's
// thread; the process ends, bounded at 6 s (shell/app.cpp). Where the end
// ends the process (job.h: endBegins), no job is joined: one still running
// is cut off with the process, as a kill cuts it. That is safe because no
// job has a step a kill could leave half done: every job writes only inside
// SQLite's transactions (a VACUUM, the repair's write-back through the
// backup API, the check's rebuilt indexes, the sync's batches, whose photos
// are listed in the batch and written after it, at the next sync where it
// was cut off) and into files written beside their targets (a backup, the
// repair's kept copy), renamed into place whole. What SQLite had not
// committed, the next connection that opens the file rolls back from its
// journal; the files beside their targets that were cut short are removed
// by the end itself, and none is made or renamed after it. The window's
// thread then waits for no lock such a job may still hold: a last setting
// that meets one is not written, and an end that comes during compaction,
// the repair or a backup writes none (its fsync would wait on the disk
// behind what the work wrote). A job cut off still has files open (a copy
// cut short, a compaction's temporary file): their last close, where the
// system frees them, is left to a helper process (core/heldPastTheEnd.h). A kill leaves what SQLite leaves: the last
// commit, and a journal the next connection rolls back.
//
// A job that writes (the sync with a server, sync/autoSync.h) commits beside
// the window's changes so:
// - it is begun on the window's thread through whenChecked(), so it never
//   writes before the check of the file has ended and been acted on, and
//   not at all to a file the program does not write (notWritten());
// - it writes through its own connection (a Database opened on the job's
//   thread is the job's alone: never pooled, unknown to the window's
//   registries, its commits told to the listeners on the window's thread
//   under the name the job gave them (nameCommits), where they reach the
//   pages as another program's changes do; the job's stop interrupts it and
//   ends its lock wait as for a connection of JobRun::open), each batch one
//   BEGIN IMMEDIATE ... COMMIT that takes the write lock first and holds
//   nothing slow inside: the network is read before the batch begins, and
//   so is the book, in short read transactions of a few hundred rows each
//   (in the rollback journal a read holds off a writer's commit, so one long
//   read would hold the window's save as long as a write would);
// - the batch writes only where the file's change counter (PRAGMA
//   data_version) has not moved since the job began to read: where the
//   window or another program committed meanwhile, it writes nothing, reads
//   again and plans again, a bounded number of times, then gives up until
//   its next run;
// - a batch waits for the window's change, or another program's, as every
//   job waits (lockWaitMs(), unless stopped); a change of the window's that
//   meets the job's batch waits for the batch's end, uncounted, and is never
//   refused because of it (a thread that holds a write of its own counts
//   its wait all the same, so that two writes waiting for each other end);
//   the window waits the whole batch, so the batch still holds nothing slow;
// - the job's stop interrupts the batch and SQLite rolls it back, as the end
//   does; what was committed stays, and the next run goes on from there.
