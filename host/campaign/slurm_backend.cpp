#include "host/campaign/slurm_backend.h"

#include <stdexcept>

namespace vk::host::campaign {

std::string slurm_unavailable() {
  return "not available in this build; fly the campaign with --backend local";
}

int submit_slurm(const Prepared &, const SlurmOptions &) {
  throw std::runtime_error("--backend slurm: " + slurm_unavailable());
}

}  // namespace vk::host::campaign
