#include "client/dialogs/keyword_follow_up.h"

#include "client/app/app_context.h"
#include "client/app/collector_control.h"
#include "client/list_rules/keyword_rules.h"

void KeywordFollowUp(const std::string& expandCategory) {
  FillKeywordTree(expandCategory);
  StartCollector();
  StartPurgeOrphanItems(DatabaseLocation());
}
