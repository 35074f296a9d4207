#include "client/dialogs/keyword_follow_up.h"

#include "client/app_context.h"
#include "client/collector_control.h"
#include "client/list_rules/keyword_rules.h"

void KeywordFollowUp(const std::string& expandCategory) {
  FillKeywordTree(expandCategory);
  StartCollector();
  StartPurgeOrphanItems(DatabasePath());
}
