// Whose journal this is. A BBS folder is shared, and a night may run as
// root: a journal another account wrote (or a link it planted where the
// journal stands) would have its values written into the user file by a
// restore. Trusted is only a regular file, not a link, owned by the user
// running KELVOR, by root or by the owner of SFUSERS.DAT, and writable by
// nobody else.
#ifndef KELVOR_JOURNAL_JOURNAL_TRUST_H_
#define KELVOR_JOURNAL_JOURNAL_TRUST_H_

#include <string>

#include "host/env.h"

namespace kelvor {

// Sets *distrust to why the journal may not be trusted ("owned by uid
// 1001, not trusted"), "" where it may be or is not there. The failed call
// where it could not be looked at.
IoStatus CheckJournalTrust(Env& env, std::string* distrust);

}  // namespace kelvor

#endif  // KELVOR_JOURNAL_JOURNAL_TRUST_H_
