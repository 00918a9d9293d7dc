/*
 * Keeps each total as a snapshot taken at sinceNs_ plus the time since then at the current
 * percent; SetLoad folds the elapsed span into both snapshots before changing percent, so past
 * time keeps the load it ran at.
 */
#include "sim/load_account.h"

namespace sim {

void LoadAccount::Start(double percent, double uptimeSeconds) {
    percent_ = percent;
    totalBefore_ = uptimeSeconds;
    busyBefore_ = uptimeSeconds * percent / 100.0;
    startBusy_ = busyBefore_;
    sinceNs_ = 0;
}

void LoadAccount::SetLoad(uint64_t nowNs, double percent) {
    busyBefore_ = BusySeconds(nowNs);
    totalBefore_ = TotalSeconds(nowNs);
    sinceNs_ = nowNs;
    percent_ = percent;
}

double LoadAccount::BusySeconds(uint64_t nowNs) const {
    double since = nowNs > sinceNs_ ? (nowNs - sinceNs_) / 1e9 : 0.0;
    return busyBefore_ + since * percent_ / 100.0;
}

double LoadAccount::TotalSeconds(uint64_t nowNs) const {
    double since = nowNs > sinceNs_ ? (nowNs - sinceNs_) / 1e9 : 0.0;
    return totalBefore_ + since;
}

}  // namespace sim
