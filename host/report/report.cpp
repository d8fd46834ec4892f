/*
 * Turns a campaign folder into a report page with charts beside it. write_report loads the page
 * template, reads the run results and builds one Report, which then feeds the charts, the record
 * embedded in the page and the counts handed back, so the three agree. The page is written after
 * the charts. A failure at any step leaves as an exception, and charts written before it stay in
 * the folder.
 */
#include "host/report/report.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/base/page_text.h"
#include "host/campaign/shell_words.h"
#include "host/report/report_charts.h"
#include "host/report/report_data.h"
#include "host/report/run_results.h"
#include "host/view/output_file.h"

namespace vk::host::report {

std::string report_page(const std::string &page_template, const std::string &title,
                        const std::string &record) {
  // The record holds no '<' (record_json makes it script_json): nothing in it can end the
  // script element.
  return fill(page_template,
              {{"@TITLE@", html_text(title)},
               {"@RECORD@",
                "<script type=\"application/json\" id=\"report-record\">" + record + "</script>"}});
}

ReportFiles write_report(const std::filesystem::path &campaign, const std::filesystem::path &output,
                         const std::filesystem::path &page_template, const std::string &program) {
  // Opened before any run is read, so a wrong template path fails before the output folder is
  // made.
  std::ifstream in(page_template, std::ios::binary);
  if (!in) throw std::runtime_error(page_template.string() + ": cannot read the page template");
  std::stringstream page_text;
  page_text << in.rdbuf();

  const CampaignResults results = read_results(campaign);
  const Report report = build_report(
      results, campaign::shell_command({program, "campaign", "rerun", campaign.string(), "--run"}));
  // With an error_code the call does not throw, so the message can name the folder. A folder that
  // already exists is no error.
  std::error_code ec;
  std::filesystem::create_directories(output, ec);
  if (ec) throw std::runtime_error(output.string() + ": cannot create the folder: " + ec.message());

  ReportFiles files;
  // write_charts returns bare file names; the caller gets them joined to the output folder.
  for (const std::string &name : write_charts(report, output))
    files.charts.push_back(output / name);
  files.page = output / "report.html";
  write_whole(files.page, report_page(page_text.str(), "Campaign " + report.name + " — report",
                                      record_json(report)));
  files.runs = report.total;
  files.ok = report.ok;
  files.failed = report.failed.size();
  files.pending = report.pending;
  return files;
}

}  // namespace vk::host::report
