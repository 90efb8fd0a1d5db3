#include "report/report.h"

#include <gtest/gtest.h>

#include <vector>

#include "cli/testing/table_width.h"
#include "control/testing/night_walk_fixture.h"
#include "report/testing/report_run.h"
#include "settings/settings.h"
#include "userfile/testing/user_fixture.h"

namespace kelvor {
namespace {

TEST(ReportTest, EveryTableFits80ColumnsWithNamesOfTheFieldsFullLength) {
  // Names of every length up to the field's, in ASCII and in code page
  // 437's letters (three UTF-8 bytes to a column for some), at levels and
  // ages of the widest the night writes.
  std::vector<UserRecord> users;
  for (int n = 0; n <= kMaxNameLength; ++n) {
    std::string name(static_cast<size_t>(n), n % 2 == 0 ? 'W' : '\xDB');
    users.push_back(MakeUser(name, 20, PackDate(1990, 1, 1), 0xBF7D,
                             static_cast<uint8_t>(n)));
  }
  users.push_back(MakeUser("LOW", -32768, PackDate(2107, 12, 31), 0xFFFF));
  SettingsRecord s = DefaultSettings();
  s.replace_stamp = 1;
  s.log_changes = 1;
  SetLogPath(&s, "KELVOR.LOG");
  const auto b = EncodeSettings(s);
  FileSet files{{"SFUSERS.DAT", Bytes(users)},
                {"KELVOR.DAT", std::string(b.begin(), b.end())},
                {"KELVOR.LOG", ""}};
  const ClockReading now{2027, 1, 1, 4, 30, 0};
  const ReportRun preview =
      RunReportOver(files, {"preview", "20", "100", "0"}, now);
  ASSERT_EQ(preview.status, 0) << preview.error;
  ExpectFits80(preview.out, "preview");
  // Cut in the table only: TSV keeps the whole name.
  const ReportRun tsv =
      RunReportOver(files, {"preview", "20", "100", "0", "--format=tsv"}, now);
  // (From byte 114 a name reaches over the level.)
  EXPECT_NE(tsv.out.find(std::string(112, 'W')), std::string::npos);
  EXPECT_NE(preview.out.find(std::string(19, 'W') + "\u2026"),
            std::string::npos);

  const RunOutcome ran = RunOver(files, {"20", "100", "0"}, "",
                                 [&](FaultEnv& e) { e.SetNow(now); });
  ASSERT_EQ(ran.status, 0);
  files = ran.files;
  const ReportRun log = RunReportOver(files, {"log"}, now);
  ASSERT_EQ(log.status, 0) << log.error;
  ExpectFits80(log.out, "log");
  const ReportRun levels = RunReportOver(files, {"levels"}, now);
  ASSERT_EQ(levels.status, 0) << levels.error;
  ExpectFits80(levels.out, "levels");
}

}  // namespace
}  // namespace kelvor
