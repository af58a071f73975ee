#pragma once
// The desktop system's notice for an address it has no program to open (no browser, no opener):
// a small panel over the active scene that shows the address, so the player can open it
// elsewhere, with a button that closes it. It is the system's answer, as a phone tells the
// player that no app opens a link; whoever asked for the address (a link button) neither checks
// nor reports anything.
#include <string>

namespace Trelvani {

// The notice's texts.
inline constexpr const char* kUnopenedUrlTitle = "Browser tidak ditemukan";
inline constexpr const char* kUnopenedUrlHint = "Buka alamat ini di browser:";

// Shows the notice for `url` over the active scene ("UnopenedUrlNotice"); a second address while
// it is open replaces the first.
void ShowUnopenedUrlNotice(const std::string& url);
// Makes the notice the system's answer to every address that cannot be opened (once per run).
void InstallUnopenedUrlNotice();

}  // namespace Trelvani
