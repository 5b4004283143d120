#pragma once

// Replaces files of the application folder so that an update is applied
// whole or not at all. Before a file is replaced its old copy is kept in the
// journal folder beside the application folder and the journal names it;
// each file is replaced atomically. A finished update drops the journal; an
// unfinished one (a failure, a crash, a power cut) is rolled back, file by
// file, from the journal by the next FirstBoot or Launchpad run.
#include <string>
#include <string_view>

namespace install_journal {

// "\NAND_Flash\QXCTOC" and the journal folder beside it.
inline constexpr const char* kApplicationFolder = "\\NAND_Flash\\QXCTOC";
inline constexpr const char* kJournalFolder = "\\NAND_Flash\\QXCTOC.journal";

class Update {
public:
    // Starts an update; false when a journal cannot be made.
    bool Begin(std::string& error);
    // Replaces (or adds) the application folder's file at `relative`
    // ("\"-separated) with the host file `source`; false with the reason.
    bool Replace(std::string_view relative, const std::string& source, std::string& error);
    // Marks the update finished and drops the journal. True once the update
    // is in place, with a note when the journal could not be dropped (the
    // next run drops it); false with the reason otherwise.
    bool Commit(std::string& note);

private:
    std::string m_journal;
    std::string m_application;
    int m_count = 0;
};

// Rolls back an unfinished update found in the journal (nothing to do
// without one); true when the application folder is as before that update.
// `report` names what was done, empty when there was nothing to do.
bool RollBackUnfinished(std::string& report);

} // namespace install_journal
