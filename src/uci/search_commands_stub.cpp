// Placeholder until the search exists.
#include "uci/search_commands.h"

// The empty bodies ignore their arguments, so a go line gets no bestmove from them.
void goCommand(CommandLoop&, const char*) {}
void stopCommand(CommandLoop&) {}
void ponderhitCommand(CommandLoop&) {}
void newGameCommand(CommandLoop&) {}
void setSearchOptions(CommandLoop&, const char*) {}
void initSearchTables() {}
void createDefaultSearchState() {}
