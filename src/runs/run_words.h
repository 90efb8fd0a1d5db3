// What every run says and checks alike, said once for the night, the
// utility, the menu, kelvor-report's check and a restore: the folder lock's
// test and its line, the line of a change log that cannot be opened, and
// the line of a wait for a key that will not come.
#ifndef KELVOR_RUNS_RUN_WORDS_H_
#define KELVOR_RUNS_RUN_WORDS_H_

#include <memory>
#include <string>
#include <string_view>

#include "host/diagnostics.h"
#include "host/env.h"

namespace kelvor {

// Takes the lock on KELVOR.DAT that the night, the utility and a restore
// hold from their start to their end, without waiting. False only when
// another run holds it; a settings file that cannot be opened for the lock
// (a folder without one has no run to race) lets the run go on without it
// (true, *lock empty). *status is what the lock call gave.
bool TakeFolderLock(Env& env, std::unique_ptr<FileLock>* lock,
                    IoStatus* status);

// "another kelvor is running in <folder> (KELVOR.DAT is locked)", the
// folder taken from the locked settings file's shown path, so that a
// crontab running several boards shows which one; "here" where the path
// names no folder.
std::string AnotherKelvorRunning(std::string_view settings_path);

// "change log <failure>" and "undo journal <failure>": a line of standard
// error about the change log or the journal, named as every run names it.
// `failure` is "<path>: <reason>" or "<path>: <what>: <reason>".
std::string ChangeLogLine(std::string_view failure);
std::string JournalLine(std::string_view failure);

// "change log <failure> (set its path with kelvor CONFIG)": the default
// path names a DOS folder, so the sysop's first night meets this line, and
// it says what to do. `failure` is "<path>: <reason>".
std::string LogOpenFailed(std::string_view failure);

// A mode waited for a key and none will come: a stop signal woke the wait,
// or else the keyboard's input ended.
void ReportNoKey(Diagnostics& diag);

}  // namespace kelvor

#endif  // KELVOR_RUNS_RUN_WORDS_H_
