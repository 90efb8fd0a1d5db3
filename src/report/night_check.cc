/*
 * Asks the environment about the files a night uses and turns the answers into lines for the
 * reader, plus the one reason that would stop the night. CheckNight makes one Checker and calls
 * its steps in a fixed order; they add lines through Ok and Fail, and the first Fail that brings a
 * night line settles blocked_by, so the order of calls decides which reason is given. The settings
 * step fills the record the change log step reads, so that step is skipped when the settings fail.
 * The other steps run regardless, and one check can show several failures.
 */
#include "report/night_check.h"

#include <cerrno>

#include "cli/output.h"
#include "host/failure_text.h"
#include "journal/journal_format.h"
#include "journal/journal_reader.h"
#include "journal/journal_trust.h"
#include "runs/run_words.h"
#include "settings/settings.h"
#include "settings/settings_table.h"
#include "userfile/user_file.h"

namespace kelvor {
namespace {

struct Checker {
  VerbContext& ctx;
  NightCheck result;

  // A host path as shown: the DOS name resolved, control bytes as "?",
  // code page 437 as UTF-8.
  std::string Host(const std::string& dos_name) {
    return ShownText(ShownPath(ctx.host_path(dos_name)));
  }

  // An ok line means only that the night is not stopped here. Logging that is switched off and a
  // journal that will be set aside both come through this method, with the detail telling the
  // reader about it.
  void Ok(const char* check, std::string detail) {
    result.lines.push_back({check, true, std::move(detail)});
  }
  // `night_line` is what the night itself would say on standard error.
  void Fail(const char* check, std::string detail, std::string night_line) {
    result.lines.push_back({check, false, std::move(detail)});
    // The first reason wins: with bad settings and a held lock, both lines are listed but
    // blocked_by keeps the settings' words. An empty night_line leaves the field as it was.
    if (result.blocked_by.empty()) result.blocked_by = std::move(night_line);
  }

  // False when the settings do not load, and with them nothing else the
  // night does.
  bool Settings(SettingsRecord* s) {
    const std::string host = Host(kSettingsFileName);
    PathFacts facts;
    // The file is inspected before it is read, so that a missing file, a missing folder and a
    // folder that takes no new file can be told apart.
    const IoStatus looked = ctx.env->Inspect(kSettingsFileName, &facts);
    if (!looked.ok()) {
      Fail("settings", looked.ToString(), looked.ToString());
      return false;
    }
    // An absent file still counts as loaded: the defaults go into *s, and the change log step then
    // judges the default log path.
    if (!facts.exists) {
      *s = DefaultSettings();
      if (!facts.folder_exists) {
        // Nothing was opened, so the error is built by hand from the facts. The bare status goes
        // to blocked_by, and the advice is added to the shown line only.
        const std::string why =
            IoStatus::Error(ENOENT, FileOp::kOpen, host).ToString();
        Fail("settings",
             why +
                 ": the folder is not there; give the BBS's "
                 "folder with -C",
             why);
        return false;
      }
      // With no file there, writable is taken to speak of the folder, that is, whether the file
      // could be created in it.
      if (!facts.writable) {
        const std::string why =
            IoStatus::Error(EACCES, FileOp::kOpen, host).ToString();
        Fail("settings",
             host +
                 ": not there, and it cannot be created in its folder: "
                 "let the night's account write the folder",
             why);
        return false;
      }
      Ok("settings", host +
                         ": not there; the first night creates it with the "
                         "defaults (kelvor CONFIG sets them)");
      return true;
    }
    bool found = false;
    const IoStatus read = ReadSettings(*ctx.env, s, &found);
    if (!read.ok()) {
      Fail("settings",
           read.ToString() +
               ": a night stops here; make it the file that "
               "kelvor CONFIG saves",
           read.ToString());
      return false;
    }
    // A file can be read without an error and still be too short to hold the flags. It is refused
    // here, before the switches below are reported from the record.
    if (facts.size < kSettingsFlagsSize) {
      const std::string line = host + ": " + HoldsNoSettings(facts.size);
      Fail("settings", line + ": save them with kelvor CONFIG", line);
      return false;
    }
    std::string said;
    // The switches come from the table, so a new entry with a check_on text appears here by
    // itself; one whose check_on is null stays out of the line. The field is a pointer to member,
    // read from the record just loaded.
    for (const SwitchSetting& w : kSwitchSettings) {
      if (w.check_on == nullptr) continue;
      said += (said.empty() ? "" : ", ") +
              std::string(s->*w.field != 0 ? w.check_on : w.check_off);
    }
    Ok("settings", host + ": " + said);
    return true;
  }

  // Does not depend on the settings having loaded, since the lock is probed by the settings file's
  // name alone. Only a lock that is held fails; a probe that ends in an error is still an ok line.
  void Lock() {
    bool held = false;
    const IoStatus probed = ctx.env->ProbeLock(kSettingsFileName, &held);
    if (!probed.ok()) {
      // A settings file that cannot be opened for the lock lets a night go
      // on without it; one that is not there is made by the night.
      Ok("lock", probed.error() == ENOENT
                     ? "nobody holds it: KELVOR.DAT is not there yet"
                     : "nobody holds it (" + probed.ToString() + ")");
      return;
    }
    if (held) {
      const std::string line =
          AnotherKelvorRunning(ShownPath(ctx.host_path(kSettingsFileName)));
      Fail("lock", ShownText(line) + ": let it end, then check again", line);
      return;
    }
    Ok("lock", "nobody holds it");
  }

  void Log(const SettingsRecord& s) {
    const std::string path = LogPathText(s);
    // The empty path is tested before the switch, so logging that is on but has no path is no
    // failure either.
    if (path.empty()) {
      Ok("change log", "no log path: nothing is logged");
      return;
    }
    const std::string host = Host(path);
    // With logging off the path is not inspected, so a missing folder or a read-only file behind
    // it cannot block the night.
    if (s.log_changes == 0) {
      Ok("change log", host + ": logging is off; nothing is written to it");
      return;
    }
    // The night's own words for a log it cannot open.
    auto fail = [&](int error, const char* what_to_do) {
      const std::string status =
          IoStatus::Error(error, FileOp::kOpen, host).ToString();
      Fail("change log", status + ": " + what_to_do, LogOpenFailed(status));
    };
    PathFacts facts;
    const IoStatus looked = ctx.env->Inspect(path, &facts);
    if (!looked.ok()) {
      Fail("change log",
           looked.ToString() + ": set its path with kelvor CONFIG",
           LogOpenFailed(looked.ToString()));
    } else if (!facts.not_followed.empty()) {
      // The order of this chain matters: a link that is not followed comes first, then what is
      // absent, then the kind of file, and permission last. A folder that is also read-only is
      // thus called a folder, not a lack of permission.
      Fail("change log",
           facts.not_followed + ": link it again as the night's account",
           ChangeLogLine(facts.not_followed));
    } else if (!facts.exists && !facts.folder_exists) {
      fail(ENOENT,
           "its folder does not exist; set the path with kelvor "
           "CONFIG (key 4) or make the folder");
    } else if (!facts.exists && !facts.writable) {
      fail(EACCES,
           "it cannot be created in its folder; let the night's "
           "account write the folder");
    } else if (!facts.exists) {
      Ok("change log", host + ": not there yet; the first night creates it");
    } else if (facts.folder) {
      fail(EISDIR, "a folder; set the path of a file with kelvor CONFIG");
    } else if (!facts.regular && !facts.char_device) {
      // A character device passes as a log, where the user file below has to be regular.
      fail(EINVAL, "not a file the log can be; set another path");
    } else if (!facts.writable) {
      fail(EACCES, "let the night's account write it");
    } else {
      Ok("change log", host + ": appended to");
    }
  }

  void Users() {
    const std::string host = Host(kUserFileName);
    PathFacts facts;
    const IoStatus looked = ctx.env->Inspect(kUserFileName, &facts);
    // Stays 0 while no test has failed. The chain below sets the number and its advice together,
    // and one place then builds the line.
    int error = 0;
    const char* what_to_do = "";
    if (!looked.ok()) {
      Fail("user file", looked.ToString(), looked.ToString());
      return;
    }
    if (!facts.not_followed.empty()) {
      Fail("user file",
           facts.not_followed + ": link it again as the night's account",
           facts.not_followed);
      return;
    }
    // Unlike the settings, the log and the journal, a missing user file is a failure: the night
    // does not create it.
    if (!facts.exists) {
      error = ENOENT;
      what_to_do = "run the check in the BBS's folder, or give it with -C";
    } else if (facts.folder) {
      error = EISDIR;
      what_to_do = "the user file must be a file";
    } else if (!facts.regular) {
      error = EINVAL;
      what_to_do = "the user file must be a regular file";
    } else if (!facts.readable || !facts.writable) {
      error = EACCES;
      what_to_do = "the night reads and rewrites it: let its account do both";
    }
    if (error != 0) {
      // EINVAL marks a file of the wrong kind, and its system text would not say so; it gets words
      // of its own, while the other numbers use the system's.
      const std::string status =
          error == EINVAL
              ? host + ": not a regular file"
              : IoStatus::Error(error, FileOp::kOpen, host).ToString();
      Fail("user file", status + ": " + what_to_do, status);
      return;
    }
    Ok("user file", host + ": a regular file, read and rewritten in place");
    // Whole records are users and the remainder is the piece: six records followed by 4 bytes give
    // 6 users and a piece of 4. An empty file gives 0 users and is still ok.
    const long long users =
        static_cast<long long>(facts.size / kUserRecordSize);
    const long long piece =
        static_cast<long long>(facts.size % kUserRecordSize);
    Ok("users",
       Decimal(users) + (users == 1 ? " user" : " users") +
           (piece == 0 ? ""
                       : ", and a trailing piece of " + Decimal(piece) +
                             " bytes that is no user (the night leaves it)"));
  }

  // The night writes the journal before its first change: one it cannot
  // make or append to stops the night there; one it cannot read (another
  // program's, another version) it keeps aside and starts anew.
  void UndoJournal() {
    const std::string host = Host(kJournalFileName);
    PathFacts facts;
    const IoStatus looked = ctx.env->Inspect(kJournalFileName, &facts);
    auto fail = [&](int error, const char* what_to_do) {
      const std::string status =
          IoStatus::Error(error, FileOp::kOpen, host).ToString();
      Fail("undo journal", status + ": " + what_to_do, JournalLine(status));
    };
    if (!looked.ok()) {
      Fail("undo journal", looked.ToString(), JournalLine(looked.ToString()));
      return;
    }
    // Not the night's to use: kept aside by it, refused by kelvor-undo.
    std::string distrust;
    // Asked before existence and permission, because a distrusted journal is set aside and its
    // permissions then do not matter. If the trust check itself fails, its text is ignored and the
    // tests below decide.
    if (CheckJournalTrust(*ctx.env, &distrust).ok() && !distrust.empty()) {
      Ok("undo journal", host + ": " + distrust +
                             "; the next night keeps it aside and starts a "
                             "new one, and kelvor-undo refuses it");
      return;
    }
    if (!facts.exists) {
      if (!facts.writable) {
        fail(EACCES,
             "the night makes it beside KELVOR.DAT before its first change; "
             "let the night's account write the folder");
      } else {
        Ok("undo journal",
           host +
               ": not there yet; the first night that changes a user "
               "makes it");
      }
      return;
    }
    if (!facts.regular) {
      fail(EINVAL, "not a file; move it away");
      return;
    }
    if (!facts.readable || !facts.writable) {
      fail(EACCES,
           "the night reads and appends to it: let its account do both");
      return;
    }
    Journal journal;
    std::string damage;
    // Two kinds of trouble come back: a failed status means the file could not be read and stops
    // the night, while a damage text means its content made no sense, which only has it set aside.
    const IoStatus read =
        ReadJournal(*ctx.env, kJournalFileName, 0, &journal, &damage);
    if (!read.ok()) {
      Fail("undo journal", read.ToString(), JournalLine(read.ToString()));
      return;
    }
    if (!damage.empty()) {
      Ok("undo journal", host + ": cannot be read (" + ShownText(damage) +
                             "); the next night keeps it aside and starts a "
                             "new one");
      return;
    }
    const size_t runs = journal.runs.size();
    Ok("undo journal", host + ": " + Decimal(static_cast<long long>(runs)) +
                           (runs == 1 ? " run" : " runs") +
                           " kept; kelvor-undo list shows them");
  }

  // Has no failing case: the terminal changes how the night is drawn, not whether it runs. An
  // empty TERM is treated like "dumb" but shown as "unset".
  void Terminal() {
    const TerminalFacts& t = ctx.terminal;
    std::string detail =
        t.term.empty() || t.term == "dumb"
            ? "TERM " + (t.term.empty() ? std::string("unset") : t.term) +
                  ": the final screen is printed as text"
            : "TERM " + ShownText(t.term) +
                  ": screens drawn on the terminal, the final one printed as "
                  "text under cron";
    detail += t.utf8 ? "; UTF-8: code page 437 glyphs"
                     : "; not UTF-8: ASCII look-alikes";
    Ok("terminal", detail);
  }
};

}  // namespace

NightCheck CheckNight(VerbContext& ctx) {
  Checker c{ctx, {}};
  SettingsRecord settings;
  const bool loaded = c.Settings(&settings);
  c.Lock();
  if (loaded) {
    c.Log(settings);
  } else {
    // Settings has already given the reason for blocked_by, so this adds a line and passes no
    // night line.
    c.Fail("change log", "not looked at: the settings do not load", "");
  }
  c.Users();
  c.UndoJournal();
  c.Terminal();
  // The result is a member of c, not a local variable, so a plain return would copy its lines.
  return std::move(c.result);
}

}  // namespace kelvor
