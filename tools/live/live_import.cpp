#include "tools/live/live_import.h"

#include "tools/live/sysfs_tree.h"
#include "tools/text/shown_text.h"

namespace {

std::string SourceSentence(const LiveTree& tree) {
  size_t count = tree.dump.functions.size();
  return "Read from the running machine's " + ShownArgument(tree.devicesDir) + ": " +
         std::to_string(count) + " functions, " + std::to_string(tree.extendedCount) +
         " with all 4096 bytes of configuration space, " + std::to_string(tree.headerOnlyCount) +
         " with only the 64-byte header; BAR sizes from their resource files.";
}

void AddFact(PlatformSpec* platform, const std::string& fact) {
  platform->description += (platform->description.empty() ? "" : " ") + fact;
}

}  // namespace

bool ImportLiveBoard(const std::string& root, const ImportOptions& options,
                     const std::vector<SetupVariableFile>& files, PlatformSpec* platform,
                     std::vector<std::string>* notices, std::string* error) {
  LiveTree tree;
  if (!ReadLiveTree(root, &tree, error)) return false;
  ImportOptions live = options;
  live.source = SourceSentence(tree);
  live.listingGaps = false;  // the tree reader says what sysfs did not give
  LspciError fault;
  std::vector<std::string> boardNotices;
  if (!ImportBoard(tree.dump, live, platform, &boardNotices, &fault)) {
    bool named = fault.line >= 1 && fault.line <= tree.directories.size();
    *error = ShownArgument(named ? tree.directories[fault.line - 1] : tree.devicesDir) + ": " +
             fault.message;
    return false;
  }
  for (const std::string& fact : tree.facts) AddFact(platform, fact);
  notices->insert(notices->end(), tree.notices.begin(), tree.notices.end());
  for (const std::string& notice : boardNotices) {
    notices->push_back(ShownArgument(tree.devicesDir) + ": " + notice);
  }

  std::string missing;
  std::vector<SetupVariableFile> all = files;
  for (SetupVariableFile& file : EfivarsFiles(root, files, &missing)) all.push_back(file);
  if (!missing.empty()) {
    notices->push_back(missing);
    AddFact(platform, missing + ".");
  }
  LaySetupVariables(all, platform, notices);
  return true;
}
