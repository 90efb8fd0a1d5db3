/*
 * Judges the journal by its path facts alone, before JournalWriter::Begin reads any of it. Link,
 * kind of file, owner and mode are tried in that order, and the first to fail words *distrust.
 * Distrust still returns Ok, so a caller must test both.
 */
#include "journal/journal_trust.h"

#include <cstdio>

#include "journal/journal_format.h"
#include "userfile/user_file.h"

namespace kelvor {

IoStatus CheckJournalTrust(Env& env, std::string* distrust) {
  distrust->clear();
  PathFacts journal;
  if (IoStatus s = env.Inspect(kJournalFileName, &journal); !s.ok()) return s;
  char why[80];
  if (journal.link) {
    std::snprintf(why, sizeof why, "a link owned by uid %lu, not followed",
                  static_cast<unsigned long>(journal.link_owner));
    *distrust = why;
    return IoStatus::Ok();
  }
  if (!journal.exists) return IoStatus::Ok();
  if (!journal.regular) {
    *distrust = "not a regular file, not trusted";
    return IoStatus::Ok();
  }
  bool owner_ok = journal.owned_by_runner || journal.owner == 0;
  // The user file is looked at only when the cheaper owners do not match; a failed look counts as
  // no match, not as a failed call.
  if (!owner_ok) {
    PathFacts users;
    owner_ok = env.Inspect(kUserFileName, &users).ok() && users.exists &&
               users.owner == journal.owner;
  }
  if (!owner_ok) {
    std::snprintf(why, sizeof why, "owned by uid %lu, not trusted",
                  static_cast<unsigned long>(journal.owner));
    *distrust = why;
  } else if ((journal.mode & 022) != 0) {
    // Mode 0664 & 022 leaves 020, the group's write bit; 0644 leaves 0 and passes.
    std::snprintf(why, sizeof why,
                  "writable by others (mode %04o), not trusted",
                  static_cast<unsigned>(journal.mode & 07777));
    *distrust = why;
  }
  return IoStatus::Ok();
}

}  // namespace kelvor
