// `campaign report`: a campaign folder's report, written as one self-contained page
// (report.html: the installation's Web/report.html template filled with the report's record)
// and PNG charts beside it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vk::host::report {

struct ReportFiles {
  std::filesystem::path page;
  std::vector<std::filesystem::path> charts;
  std::size_t runs = 0, ok = 0, failed = 0, pending = 0;
};

// Reads the campaign folder's runs and writes report.html and the charts into `output`
// (created if missing), each file whole or not at all. `program` is the command as the user
// runs it ("vesselhost"), for the commands that fly failed runs again. Throws
// std::runtime_error naming the file at fault.
ReportFiles write_report(const std::filesystem::path &campaign, const std::filesystem::path &output,
                         const std::filesystem::path &page_template, const std::string &program);

// The page: the template with its title and record filled in.
std::string report_page(const std::string &page_template, const std::string &title,
                        const std::string &record);

}  // namespace vk::host::report
