#pragma once
// String helpers the collection lines take pages apart with. All texts are GBK
// byte strings; positions are 1-based byte positions, 0 meaning "not found".
// Case-insensitive means only the ASCII letters are folded.
#include <string>
#include <string_view>
#include <vector>

int PosNoCase(std::string_view needle, std::string_view text);
int PosNoCaseFrom(std::string_view needle, std::string_view text, int start);
std::string CutBetween(std::string_view text, std::string_view startMarker, std::string_view endMarker);
// The microblog line's form: positions found with PosNoCaseFrom from position 1.
std::string CutBetweenFrom(std::string_view text, std::string_view startMarker, std::string_view endMarker);
std::string StripTags(std::string_view text);       // pauses ~1 ms per removed tag
std::string StripTagsLoose(std::string_view text);
std::string StripTagsNbsp(std::string_view text);
std::string RemoveAnchors(std::string_view text);
std::string HrefOf(std::string_view text);
std::string MarkWords(std::string_view text, std::string_view keyword);
std::vector<std::string> SplitDelimited(std::string_view text, char delimiter);
// The collector's form: the text loses its anchors first.
bool HasAllWords(std::string_view keyword, std::string_view text);
// The client's form (quick search): the text is searched as it is.
bool HasAllWordsPlain(std::string_view keyword, std::string_view text);
std::string FoldFullWidth(std::string_view text);
std::string ChineseOnly(std::string_view text);
int EditDistance(std::string_view a, std::string_view b);
double TitleSimilarity(std::string_view newTitle, std::string_view storedTitle);
