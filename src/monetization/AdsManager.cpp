// The adapter contract.

#include "monetization/AdsManager.h"

namespace dh {

AdsManager::~AdsManager() = default;

}  // namespace dh
