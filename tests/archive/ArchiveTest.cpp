// The archive against a real PostgreSQL server of the test's own.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#ifdef QMC_CONTROLLER
#include "app/Collect.h"
#include "app/Options.h"
#include "collect/VirtualVisit.h"
#include "sim/Network.h"
#endif
#include "archive/Archive.h"
#include "archive/Outbox.h"
#include "store/CollectionDataSets.h"
#include "store/LocalFiles.h"
#include "store/ValueLines.h"
#include "tests/support/FailingYear.h"
#include "tests/support/PgServer.h"

namespace qm {
namespace {

// A folder of this test run's own: runs side by side (two build trees) never share one.
std::filesystem::path Scratch(const std::string& name) {
    return std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
}

std::string Scalar(const std::string& url, const std::string& sql) {
    PGconn* c = PQconnectdb(url.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1 ? PQgetvalue(r, 0, 0)
                                                                              : PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    return v;
}

std::int64_t ValuesPresent(const DataSet& set) {
    std::int64_t n = 0;
    for (const std::int32_t v : set.values) n += v != kMissingValue;
    return n;
}

TEST(Archive, KeepsEveryValueOnceBySourceWithNamesAsWritten) {
    test::PgServer server;
    if (!server.Available()) GTEST_SKIP() << server.Why();
    const auto folder = Scratch("archive-year");
    std::filesystem::remove_all(folder);
    test::WriteFailingYear(folder);
    const std::int64_t present = ValuesPresent(test::MakeFailingYear().set);
    const std::string hostile = "x'); drop table qm.sensors; --";
    ArchiveRows rows;
    AddDataSet(folder, hostile, "2024\t\\", rows);
    EXPECT_EQ(static_cast<std::int64_t>(rows.measurementCount), present);
    // What a copy added is the files it changed, even when the clock put their time back.
    const DataFilesPicture before = DataFilesPicture::Of({folder});
    const auto january = folder / MonthFileName(2024, 1);
    std::filesystem::last_write_time(
        january, before.files.begin()->second.time - std::chrono::hours(24 * 365));
    ArchiveRows added;
    AddDataSet(folder, hostile, "2024\t\\", added, &before);
    EXPECT_EQ(static_cast<std::int64_t>(added.measurementCount),
              ValuesPresent(ReadDataSet(january)));

    for (const char* source : {"pc-1", "pc-2"}) {
        Archive archive;
        ASSERT_EQ(archive.Connect({server.Url(), std::nullopt, source}), std::nullopt);
        PushCount first, again;
        ASSERT_EQ(archive.Push(rows, first), std::nullopt);
        ASSERT_EQ(archive.Push(rows, again), std::nullopt);
        EXPECT_EQ(first.sent, present);
        EXPECT_EQ(first.added, present);
        EXPECT_EQ(again.sent, present);
        EXPECT_EQ(again.added, 0);
    }
    const std::string url = server.Url();
    EXPECT_EQ(Scalar(url, "SELECT count(*) FROM qm.measurements"), std::to_string(2 * present));
    EXPECT_EQ(Scalar(url, "SELECT count(DISTINCT station || directory) FROM qm.measurements"), "1");
    EXPECT_EQ(Scalar(url, "SELECT station FROM qm.stations WHERE source = 'pc-1'"), hostile);
    EXPECT_EQ(Scalar(url, "SELECT directory FROM qm.sensors LIMIT 1"), "2024\t\\");
    EXPECT_EQ(Scalar(url, "SELECT count(*) FROM qm.sensors"), "22");
    EXPECT_EQ(Scalar(url,
                     "SELECT value FROM qm.measurements WHERE source = 'pc-1' AND sensor = 2 "
                     "AND time = '2024-01-01'::timestamp + interval '1000 hours'"),
              "37.00");

    // A sensor table that changed is brought up to date.
    WriteSensorTable(folder, std::vector<SensorInfo>{{1, 0.25, "top"}});
    ArchiveRows changed;
    AddDataSet(folder, hostile, "2024\t\\", changed);
    Archive archive;
    PushCount count;
    ASSERT_EQ(archive.Connect({url, std::nullopt, "pc-1"}), std::nullopt);
    ASSERT_EQ(archive.Push(changed, count), std::nullopt);
    EXPECT_EQ(
        Scalar(url, "SELECT label || depth_m FROM qm.sensors WHERE source = 'pc-1' AND sensor = 1"),
        "top0.25");

    // An entry that cannot be read is set aside and holds up none after it; a value beyond the
    // column is counted, not stored.
    ArchiveRows odd;
    odd.measurements = "odd\td\t2024-01-01 00:00:00\t1\t12345.67\n";
    odd.measurementCount = 1;
    QueueInOutbox(folder, odd);
    std::ofstream(folder / ".qmc-outbox" / "0.rows") << "not an entry";
    const OutboxPush push = PushOutbox(archive, folder);
    EXPECT_EQ(push.error, std::nullopt);
    EXPECT_EQ(push.leftOut, 1);
    EXPECT_EQ(push.setAside.size(), 1u);
    EXPECT_TRUE(OutboxEntries(folder).empty());
    EXPECT_TRUE(std::filesystem::exists(folder / ".qmc-outbox" / "0.rows.damaged"));
}

TEST(Archive, RefusesAPasswordInsideTheUrl) {
    EXPECT_NE(RefusedArchiveUrl("postgresql://qm:secret@host/db", Language::English), std::nullopt);
    EXPECT_NE(RefusedArchiveUrl("postgresql:///db?host=/tmp&password=x", Language::English),
              std::nullopt);
    EXPECT_EQ(
        RefusedArchiveUrl("postgresql://qm@host:5433/db?sslmode=verify-full", Language::English),
        std::nullopt);
}

#ifdef QMC_CONTROLLER
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

ProgramRun Program(const std::string& args) {
    const auto errors = Scratch("archive-test-stderr");
    const std::string command =
        std::string(QMC_CONTROLLER) + " --lang en " + args + " 2>" + errors.string();
    ProgramRun r;
    FILE* p = popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.out.append(buffer, n);
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = ReadWholeFile(errors);
    return r;
}

TEST(Archive, SyncPushesWhatTheArchiveLacksFromEachCollectingPc) {
    test::PgServer server;
    if (!server.Available()) GTEST_SKIP() << server.Why();
    const auto root = Scratch("archive-sync");
    std::filesystem::remove_all(root);
    const std::int64_t present = ValuesPresent(test::MakeFailingYear().set);
    for (const std::string pc : {"a", "b"}) {
        test::WriteFailingYear(root / pc / "DATA" / "Borehole 1" / "2024");
        std::ofstream(root / pc / "stations.toml")
            << "[defaults]\ndata = \"DATA\"\n[archive]\nurl = \"" << server.Url()
            << "\"\nsource = \"pc-" << pc << "\"\n[[station]]\nname = \"Borehole 1\"\nusb = true\n";
    }
    const std::string a = " --archive-sync " + (root / "a" / "stations.toml").string();
    ProgramRun r = Program(a);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"rowsNew\": " + std::to_string(present)), std::string::npos) << r.out;
    r = Program(a);
    EXPECT_NE(r.out.find("\"rowsNew\": 0"), std::string::npos) << r.out;
    r = Program("--archive-sync " + (root / "b" / "DATA").string() + " --archive '" + server.Url() +
                "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"rowsNew\": " + std::to_string(present)), std::string::npos) << r.out;
    EXPECT_EQ(Scalar(server.Url(), "SELECT count(*) FROM qm.measurements"),
              std::to_string(2 * present));

    ASSERT_TRUE(server.Stop());
    r = Program(a);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"error\""), std::string::npos) << r.out;
    EXPECT_EQ(Program(a + " --archive 'postgresql://u:secret@host/db'").status, 2);
}
std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(Archive, CopiesQueueWhileTheServerIsDownAndAPushIsNeverDoubled) {
    test::PgServer server;
    if (!server.Available()) GTEST_SKIP() << server.Why();
    const auto root = Scratch("archive-collect");
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    std::ofstream(root / "net.toml")
        << "[archive]\nurl = \"" << server.Url() << "\"\nsource = \"site\"\n\n"
        << "[[station]]\nname = \"radio-3\"\nradio = 3\n\n"
        << "[[station]]\nname = \"radio-7\"\nradio = 7\n\n"
        << "[[station]]\nname = \"bt-2\"\nbluetooth = \"00AABBCCDDEE\"\n";
    const std::string collect = "--collect " + (root / "net.toml").string() + " --demo";
    const auto outboxes = [&root] {
        std::vector<std::filesystem::path> entries;
        for (const CollectionDataSet& d : FindCollectionDataSets(root / "DATA"))
            for (const auto& e : OutboxEntries(d.folder)) entries.push_back(e);
        return entries;
    };

    ASSERT_TRUE(server.Stop());
    ProgramRun r = Program(collect);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"pushed\": 0"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"queued\": 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"error\": \"The archive did not take"), std::string::npos) << r.out;
    EXPECT_EQ(Occurrences(r.err, "The archive did not take the data"), 1u) << r.err;
    const std::vector<std::filesystem::path> queued = outboxes();
    ASSERT_FALSE(queued.empty());
    std::vector<std::string> kept;
    for (const auto& e : queued) kept.push_back(ReadWholeFile(e));

    ASSERT_TRUE(server.Start());
    r = Program(collect);
    EXPECT_NE(r.out.find("\"error\": null"), std::string::npos) << r.out << r.err;
    EXPECT_TRUE(outboxes().empty());
    std::int64_t present = 0;
    for (const CollectionDataSet& d : FindCollectionDataSets(root / "DATA"))
        present += ValuesPresent(ReadDataSet(d.folder));
    EXPECT_GT(present, 0);
    EXPECT_EQ(Scalar(server.Url(), "SELECT count(*) FROM qm.measurements"),
              std::to_string(present));

    // A run killed after the commit leaves the entries behind: pushed again, nothing doubles.
    for (std::size_t i = 0; i < queued.size(); ++i) std::ofstream(queued[i]) << kept[i];
    r = Program(collect);
    EXPECT_TRUE(outboxes().empty());
    EXPECT_EQ(Scalar(server.Url(), "SELECT count(*) FROM qm.measurements"),
              std::to_string(present));
    EXPECT_EQ(Scalar(server.Url(), "SELECT count(DISTINCT station) FROM qm.downloads"), "3");
}

TEST(Archive, ALongServeKeepsTheQueueWhileTheServerIsDownAndPushesRightAfterARestart) {
    using namespace std::chrono;
    test::PgServer server;
    if (!server.Available()) GTEST_SKIP() << server.Why();
    const auto root = Scratch("archive-serve");
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    std::ofstream(root / "net.toml") << "[defaults]\nevery = \"1h\"\n[archive]\nurl = \""
                                     << server.Url() << "\"\n[[station]]\nname = \"radio-3\"\n"
                                     << "radio = 3\n";
    struct Utc : LocalZone {
        seconds OffsetAt(sys_seconds) const override { return seconds{0}; }
    } utc;
    const sys_seconds start = sys_days{2026y / March / 2};
    VirtualTime time(start, utc);
    sim::VirtualNetwork net(sim::DemoNetwork(), [&time] { return time.Now(); });
    Options options;
    options.stationsFile = PathText(root / "net.toml");
    const auto queued = [&root] {
        std::size_t n = 0;
        for (const CollectionDataSet& d : FindCollectionDataSets(root / "DATA"))
            n += OutboxEntries(d.folder).size();
        return n;
    };
    std::vector<std::size_t> waiting;  // outbox entries after each visit
    // Up for the first visit, down for the second, back for the third, restarted before the
    // fourth.
    const ServeParts parts{time, utc, [&] { return MakeVirtualVisit(time, net, options.language); },
                           [&](std::optional<sys_seconds> wake) {
                               waiting.push_back(queued());
                               bool ok = waiting.size() == 2 || server.Stop();
                               ok = ok && (waiting.size() == 1 || server.Start());
                               EXPECT_TRUE(ok);
                               time.MoveTo(wake.value_or(start + days{1}));
                           },
                           [&] { return waiting.size() == 4; }};
    ASSERT_EQ(ServeWith(options, parts), 0);
    ASSERT_EQ(waiting.size(), 4u);
    EXPECT_GT(waiting[1], 0u);
    EXPECT_EQ(waiting[0] + waiting[2] + waiting[3], 0u);
    std::int64_t present = 0;
    for (const CollectionDataSet& d : FindCollectionDataSets(root / "DATA"))
        present += ValuesPresent(ReadDataSet(d.folder));
    EXPECT_GT(present, 0);
    EXPECT_EQ(Scalar(server.Url(), "SELECT count(*) FROM qm.measurements"),
              std::to_string(present));
}
#endif

}  // namespace
}  // namespace qm
