/*
 * Turns the runs' result.json and events.jsonl into status counts and into one table, stored both
 * as SQLite and as CSV. read_result decides whether a run has ended, and campaign_status and
 * gather both go through it, so they share one notion of pending. In gather, table_columns gives
 * the header and row_of the cells, and the two must keep the same order. The database is built
 * under a temporary name and renamed into place before the CSV is written.
 */
#include "host/campaign/results.h"

#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "host/base/files.h"
#include "host/world/numbers.h"
#include "host/world/world.h"

namespace vk::host::campaign {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The order matters in three places: row_of fills these cells by position, and gather picks the
// SQL types by position. A column added here needs both changed.
constexpr const char *kFixedColumns[] = {"index",       "seed",   "status",
                                         "exit_status", "signal", "attempts"};

// A file that cannot be opened gives an empty string, which read_result's parse then rejects.
std::string read_file(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A row of the runs table, each cell a JSON value (null for none).
std::vector<Json> row_of(const Prepared &c, const Prepared::Run &run,
                         const std::optional<Json> &result) {
  std::vector<Json> row = {run.index, run.seed, result ? (*result)["status"] : Json("pending")};
  for (const char *key : {"exit_status", "signal", "attempts"})
    row.push_back(result && result->contains(key) ? (*result)[key] : Json(nullptr));
  for (double p : run.parameters) row.push_back(p);
  // A metric absent from the result becomes null rather than being skipped, so that later cells
  // stay under their own columns.
  for (const Metric &m : c.file.metrics) {
    Json v = nullptr;
    if (result && result->contains("metrics") && (*result)["metrics"].contains(m.name))
      v = (*result)["metrics"][m.name];
    row.push_back(v);
  }
  return row;
}

// Null becomes an empty cell. Text holding a comma, a quote or a newline is wrapped in quotes with
// its own quotes doubled: a,"b" becomes "a,""b""".
std::string csv_cell(const Json &v) {
  if (v.is_null()) return "";
  if (v.is_number_float()) return number(v.get<double>());
  if (v.is_number()) return v.dump();
  std::string s = v.is_string() ? v.get<std::string>() : v.dump();
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char ch : s) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return q + "\"";
}

// Column names cannot be bound as SQL parameters, so they are quoted into the statement; doubling
// an inner quote keeps the name a single identifier.
std::string quoted_name(const std::string &name) {
  std::string q = "\"";
  for (char ch : name) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return q + "\"";
}

// Owns the connection and the statements it prepares, so callers must not finalize them. close()
// reports a failure by throwing; the destructor cleans up silently when an exception cuts the work
// short.
class Database {
 public:
  explicit Database(const fs::path &file) : file_(file) {
    if (sqlite3_open(file.string().c_str(), &db_) != SQLITE_OK) fail("cannot open");
  }
  ~Database() {
    for (sqlite3_stmt *s : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  void exec(const std::string &sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      fail("cannot write");
  }
  sqlite3_stmt *prepare(const std::string &sql) {
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) fail("cannot write");
    statements_.push_back(s);
    return s;
  }
  // Positions start at 1, as SQLite counts them. Integers are tested before other numbers so that
  // a seed is not turned into a double; an array or object is stored as its JSON text.
  void bind(sqlite3_stmt *s, int i, const Json &v) {
    if (v.is_null())
      sqlite3_bind_null(s, i);
    else if (v.is_number_integer() || v.is_number_unsigned())
      sqlite3_bind_int64(s, i, v.get<sqlite3_int64>());
    else if (v.is_number())
      sqlite3_bind_double(s, i, v.get<double>());
    else if (v.is_boolean())
      sqlite3_bind_int(s, i, v.get<bool>());
    else {
      std::string text = v.is_string() ? v.get<std::string>() : v.dump();
      // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because text is gone before
      // the statement is stepped.
      sqlite3_bind_text(s, i, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  }
  void step(sqlite3_stmt *s) {
    if (sqlite3_step(s) != SQLITE_DONE) fail("cannot write");
    // The reset readies the statement for its next row but keeps the old bindings, so a caller has
    // to bind each position again, nulls included.
    sqlite3_reset(s);
  }
  void close() {
    // sqlite3_close refuses while statements are still open, so they are finalized first. Clearing
    // the list and the pointer keeps the destructor from releasing them twice.
    for (sqlite3_stmt *s : statements_) sqlite3_finalize(s);
    statements_.clear();
    if (sqlite3_close(db_) != SQLITE_OK) fail("cannot close");
    db_ = nullptr;
  }

 private:
  [[noreturn]] void fail(const std::string &what) {
    throw InputError(file_.string(), 0, what + ": " + (db_ ? sqlite3_errmsg(db_) : "no database"));
  }
  fs::path file_;
  sqlite3 *db_ = nullptr;
  std::vector<sqlite3_stmt *> statements_;
};

}  // namespace

std::optional<Json> read_result(const Prepared &c, long index) {
  fs::path file = c.run_dir(index) / "result.json";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  Json j = Json::parse(read_file(file), nullptr, false);
  // Broken JSON, or an object without a status, is treated like a missing file: the run counts as
  // pending.
  if (!j.is_object() || !j.contains("status")) return std::nullopt;
  return j;
}

CampaignStatus campaign_status(const Prepared &c) {
  CampaignStatus s;
  for (const Prepared::Run &run : c.runs) {
    std::optional<Json> r = read_result(c, run.index);
    if (!r) {
      ++s.pending;
      ++s.counts["pending"];
      continue;
    }
    std::string status = (*r)["status"].get<std::string>();
    ++s.counts[status];
    if (status != "ok") s.not_ok.push_back(*r);
  }
  return s;
}

std::vector<std::string> table_columns(const Prepared &c) {
  std::vector<std::string> columns(std::begin(kFixedColumns), std::end(kFixedColumns));
  columns.insert(columns.end(), c.parameter_names.begin(), c.parameter_names.end());
  for (const Metric &m : c.file.metrics) columns.push_back(m.name);
  return columns;
}

// Pending runs get a row too, with null cells for what they lack, but are left out of the returned
// count.
long gather(const Prepared &c) {
  const std::vector<std::string> columns = table_columns(c);
  // Into a file of an unpredictable name beside the target, renamed over it when complete.
  std::random_device random;
  const fs::path target = c.dir / "campaign.sqlite";
  const fs::path temp =
      c.dir / (".campaign.sqlite." + std::to_string(getpid()) + "." + std::to_string(random()));
  long results = 0;
  std::string csv;
  for (std::size_t i = 0; i < columns.size(); ++i) csv += (i ? "," : "") + csv_cell(columns[i]);
  csv += "\n";
  try {
    Database db(temp);
    // Without a journal SQLite cannot roll back, which is acceptable here because a failed
    // temporary file is deleted whole. The single transaction spares a commit per inserted row.
    db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;");
    std::string create = "CREATE TABLE runs (";
    std::string insert = "INSERT INTO runs VALUES (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // With two parameters, columns 6 and 7 are REAL, and the metrics from column 8 on get no
      // type, so SQLite stores their values as they are bound.
      bool parameter =
          i >= std::size(kFixedColumns) && i < std::size(kFixedColumns) + c.parameter_names.size();
      const char *type = i == 0 || i == 1 || i == 3 || i == 5 ? " INTEGER"
                         : i == 2 || i == 4                   ? " TEXT"
                         : parameter                          ? " REAL"
                                                              : "";
      create += (i ? ", " : "") + quoted_name(columns[i]) + type + (i == 0 ? " PRIMARY KEY" : "");
      insert += i ? ", ?" : "?";
    }
    db.exec(create + ");");
    db.exec(
        "CREATE TABLE events (run INTEGER, seq INTEGER, t REAL, type TEXT, vessel TEXT, "
        "detail TEXT, fields TEXT, PRIMARY KEY (run, seq));");
    // Prepared only after both tables exist, since SQLite resolves the table's name at this point.
    sqlite3_stmt *run_row = db.prepare(insert + ");");
    sqlite3_stmt *event_row = db.prepare("INSERT INTO events VALUES (?, ?, ?, ?, ?, ?, ?);");
    for (const Prepared::Run &run : c.runs) {
      std::optional<Json> result = read_result(c, run.index);
      std::vector<Json> row = row_of(c, run, result);
      for (std::size_t i = 0; i < row.size(); ++i) {
        db.bind(run_row, static_cast<int>(i + 1), row[i]);
        csv += (i ? "," : "") + csv_cell(row[i]);
      }
      csv += "\n";
      db.step(run_row);
      // The events of a pending run are left out, as it may still be writing them.
      if (!result) continue;
      ++results;
      std::ifstream in(c.run_dir(run.index) / "events.jsonl");
      long seq = 0;
      for (std::string line; std::getline(in, line);) {
        Json e = Json::parse(line, nullptr, false);
        // A line that is not a JSON object is skipped before seq advances, so the numbers stay
        // without gaps: if the second of three lines is broken, the others get 0 and 1.
        if (!e.is_object()) continue;
        db.bind(event_row, 1, run.index);
        db.bind(event_row, 2, seq++);
        db.bind(event_row, 3, e.value("t", Json(nullptr)));
        db.bind(event_row, 4, e.value("type", Json(nullptr)));
        db.bind(event_row, 5, e.value("vessel", Json(nullptr)));
        db.bind(event_row, 6, e.value("detail", Json(nullptr)));
        // The whole line is kept as well, so fields without a column of their own can still be
        // queried.
        db.bind(event_row, 7, line);
        db.step(event_row);
      }
    }
    db.exec("COMMIT;");
    db.close();
    std::error_code ec;
    // Renamed only after the commit and the close, so that the target receives a finished
    // database.
    fs::rename(temp, target, ec);
    if (ec) throw InputError(target.string(), 0, "cannot write: " + ec.message());
  } catch (...) {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing in place of the error being
    // passed on.
    fs::remove(temp, ec);
    throw;
  }
  write_output_file(c.dir / "summary.csv", "summary", csv);
  return results;
}

}  // namespace vk::host::campaign
