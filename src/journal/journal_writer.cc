#include "journal/journal_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "host/failure_text.h"
#include "journal/journal_reader.h"
#include "journal/journal_trust.h"
#include "runs/run_words.h"

namespace kelvor {
namespace {

// Copies `file`'s bytes from `from` up to `to` to the end of `out`, written
// at *at onwards.
IoStatus CopyRange(File& file, uint64_t from, uint64_t to, File& out,
                   uint64_t* at) {
  std::vector<char> buffer(
      static_cast<size_t>(std::min<uint64_t>(1 << 20, to - from)));
  while (from < to) {
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(buffer.size(), to - from));
    size_t got = 0;
    IoStatus s = file.ReadAt(from, buffer.data(), want, &got);
    if (!s.ok()) return s;
    if (got != want) {
      return IoStatus::Refused(EIO, "the journal was cut short", {});
    }
    if (s = out.WriteAt(*at, buffer.data(), got); !s.ok()) return s;
    from += got;
    *at += got;
  }
  return IoStatus::Ok();
}

// The journal's temporary file, made new (never through a link or over
// another file) and removed on every way out but its rename into place: a
// full disk must not be left full with it, nor a failed first frame leave
// a file of no runs behind.
class TempJournal {
 public:
  explicit TempJournal(Env& env) : env_(env) {}
  ~TempJournal() {
    if (made_) env_.Remove(kJournalTempName);
  }
  TempJournal(const TempJournal&) = delete;
  TempJournal& operator=(const TempJournal&) = delete;

  IoStatus Create(std::unique_ptr<File>* file) {
    IoStatus s = env_.Open(kJournalTempName, OpenMode::kCreateNew, file);
    // The walking modes hold the lock, so no other KELVOR writes one now:
    // what stands there is the leftover of a run that was killed, or
    // something planted. Its name goes (never what a link leads to), and
    // the file is made new once more.
    if (s.error() == EEXIST && env_.Remove(kJournalTempName).ok()) {
      s = env_.Open(kJournalTempName, OpenMode::kCreateNew, file);
    }
    made_ = s.ok();
    return s;
  }
  void Renamed() { made_ = false; }

 private:
  Env& env_;
  bool made_ = false;
};

}  // namespace

std::string KeptAsideName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "KELVOR.U%02d", n);
  return name;
}

IoStatus KeepJournalAside(Env& env, std::string* kept_as) {
  for (int n = 1; n <= 99; ++n) {
    const std::string name = KeptAsideName(n);
    const IoStatus s = env.Rename(kJournalFileName, name, RenameMode::kKeep);
    if (s.ok()) {
      *kept_as = name;
      return s;
    }
    if (s.error() != EEXIST) return s;
  }
  return IoStatus::Refused(EEXIST, "KELVOR.U01 to KELVOR.U99 are all taken",
                           {});
}

IoStatus JournalWriter::Begin(const std::string& first) {
  Journal old;
  std::string distrust;
  std::string damage;
  IoStatus s = CheckJournalTrust(env_, &distrust);
  // Not read at all: its runs were written by someone else, or it is a
  // link to a file that is not ours.
  if (s.ok() && distrust.empty()) {
    s = ReadJournal(env_, kJournalFileName, 0, &old, &damage);
  }
  if (!s.ok()) return s;
  uint32_t last = old.last_serial;
  if (!distrust.empty() || !damage.empty()) {
    // Never written over: it may hold the only way back from some night.
    // A damaged journal's numbers stay taken; an untrusted one's are not
    // read, so that a planted last number cannot stop every later night.
    if (distrust.empty()) {
      if (s = HighestSerialIn(env_, kJournalFileName, &last); !s.ok()) {
        return s;
      }
      last = std::max(last, old.last_serial);
    }
    std::string kept_as;
    if (s = KeepJournalAside(env_, &kept_as); !s.ok()) return s;
    old = Journal{};
  }
  if (s = NextSerial(last, &start_.serial); !s.ok()) return s;
  // The serial is in the start frame: made again now that it is known.
  std::string bytes;
  AppendStartFrame(&bytes, start_);
  bytes.append(first, bytes.size(), std::string::npos);

  // A journal of the version before is written afresh in this one's.
  if (old.exists && !old.torn && old.version == kJournalVersion &&
      old.runs.size() < static_cast<size_t>(kJournalRuns)) {
    if (s = env_.Open(kJournalFileName, OpenMode::kAppendOwn, &file_);
        !s.ok()) {
      return s;
    }
    if (s = file_->Append(bytes.data(), bytes.size()); !s.ok()) return s;
    begun_ = true;
    unsynced_ = true;
    return s;
  }

  // The oldest runs past the bound, or the bytes of a write cut short,
  // leave by writing the kept runs afresh under another name.
  std::unique_ptr<File> temp;
  TempJournal made(env_);
  if (s = made.Create(&temp); !s.ok()) return s;
  std::string header;
  AppendJournalHeader(&header);
  uint64_t at = 0;
  if (s = temp->WriteAt(at, header.data(), header.size()); !s.ok()) return s;
  at += header.size();
  if (!old.runs.empty()) {
    const size_t keep = static_cast<size_t>(kJournalRuns - 1);
    const size_t first_kept =
        old.runs.size() > keep ? old.runs.size() - keep : 0;
    std::unique_ptr<File> source;
    if (s = env_.Open(kJournalFileName, OpenMode::kRead, &source); !s.ok()) {
      return s;
    }
    s = CopyRange(*source, old.runs[first_kept].offset, old.good_bytes, *temp,
                  &at);
    if (!s.ok()) return s;
  }
  if (s = temp->WriteAt(at, bytes.data(), bytes.size()); !s.ok()) return s;
  // Whole on the disk before it takes the journal's name, and the name on
  // the disk before any record it covers is written: a power cut between
  // the two would leave a journal of lost bytes, the kept runs with it.
  if (s = temp->Sync(); !s.ok()) return s;
  if (s = temp->Close(); !s.ok()) return s;
  if (s = env_.Rename(kJournalTempName, kJournalFileName, RenameMode::kReplace);
      !s.ok()) {
    return s;
  }
  made.Renamed();
  if (s = env_.SyncFolder(kJournalFileName); !s.ok()) return s;
  begun_ = true;
  return env_.Open(kJournalFileName, OpenMode::kAppendOwn, &file_);
}

IoStatus JournalWriter::Write(std::span<const JournalEntry> entries) {
  if (entries.empty()) return IoStatus::Ok();
  bytes_.clear();
  if (!begun_) AppendStartFrame(&bytes_, start_);
  AppendChangesFrame(&bytes_, entries);
  IoStatus s;
  if (!begun_) {
    s = Begin(bytes_);
  } else if (file_ == nullptr) {
    return IoStatus::Refused(EBADF, "the journal is not open", {});
  } else {
    unsynced_ = true;
    s = file_->Append(bytes_.data(), bytes_.size());
  }
  // The end frame counts what reached the journal.
  if (s.ok()) entries_ += static_cast<uint32_t>(entries.size());
  return s;
}

IoStatus JournalWriter::Sync() {
  if (!unsynced_) return IoStatus::Ok();
  if (file_ == nullptr) {
    return IoStatus::Refused(EBADF, "the journal is not open", {});
  }
  IoStatus s = file_->Sync();
  if (s.ok()) unsynced_ = false;
  return s;
}

IoStatus JournalWriter::End(RunEnd end, uint32_t changed) {
  if (!begun_ || file_ == nullptr) return IoStatus::Ok();
  bytes_.clear();
  AppendEndFrame(&bytes_, end, changed, entries_);
  IoStatus s = file_->Append(bytes_.data(), bytes_.size());
  // A run whose end was lost to a power cut would list as cut short.
  unsynced_ = true;
  if (s.ok()) s = Sync();
  const IoStatus closed = file_->Close();
  file_.reset();
  return s.ok() ? closed : s;
}

void ReportJournalFailed(Diagnostics& diag, const IoStatus& s,
                         const std::string& what) {
  diag.Report(JournalLine(FailureText(s, kJournalFileName, what)));
}

}  // namespace kelvor
