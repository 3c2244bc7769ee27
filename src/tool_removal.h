// SPDX-License-Identifier: GPL-3.0-or-later
// Removal through a tool's own command, for stores whose parts only the tool
// may take apart but which it can remove one by one (Ollama's models): where
// the tool is installed, and how to run it without a shell and with a time
// limit, its own words kept for the user when it refuses.
//
// Any thread. run() blocks the calling thread until the tool has ended or
// been stopped; nothing here keeps state between calls.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace tool_removal {

// The absolute path of the executable program found first in the folders of
// PATH (the usual /usr/local/bin:/usr/bin:/bin when PATH is unset or empty);
// empty when there is none. Relative folders in PATH are passed over: the
// folder the program happens to run in is no place to take a tool from.
std::string find_program(std::string_view program, const char* path_variable);

// Whether name is a model name as Ollama writes and reads it: [host/]
// [namespace/]model[:tag], each part starting with a letter, a digit or "_"
// and made of letters, digits, "_", "-" and "." ("." not in the namespace,
// ":" for a port in the host only), of at most 350 characters for the host
// and 80 for the rest. Nothing else goes on Ollama's command line.
bool is_ollama_model_name(std::string_view name);

// The manifest Ollama keeps for a model of that name in the store at
// models (display paths): models/manifests/host/namespace/model/tag with
// Ollama's defaults registry.ollama.ai, library and latest. Empty for a name
// that is not one. A listed manifest is removed through `ollama rm NAME`
// only when this gives back its own path, so the name names that file.
std::string ollama_manifest_of(const std::string& models, std::string_view name);

// Whether `ollama rm` would act on the store at models (a display path):
// the command asks the server at OLLAMA_HOST (`ollama_host`, null when
// unset), which removes the model from the store it serves. Only a server
// on this machine may be asked, and none while the system-wide server that
// Ollama's Linux installer sets up (its home `system_home`) may be the one
// answering for another store: it would remove its own copy of the model.
bool ollama_serves(const std::string& models, const char* ollama_host, const std::string& system_home);

// Where Ollama's Linux installer makes the home of the system-wide server.
inline constexpr const char* OLLAMA_SYSTEM_HOME = "/usr/share/ollama";

// The words of Ollama's removal command ("ollama rm", an entry's name to
// follow) with the program found on PATH, for the store at models; empty
// where Ollama is not installed or does not serve that store.
std::vector<std::string> ollama_command(const std::string& command, const std::string& models);

struct Outcome {
  enum class Kind {
    Done,         // the tool ended with status 0
    Failed,       // it ended with another status or by a signal; message holds its last words
    NotStarted,   // it could not be started (gone since it was found)
    NoAnswer,     // it did not end within the time limit, or stop was raised, and was ended
  } kind = Kind::NotStarted;
  std::string message;  // the last non-empty line it wrote, as it wrote it; may be empty
  std::string output;   // all it wrote, its last 64 KiB
};

// Runs argv (argv[0] an absolute path) with its input from /dev/null and its
// output and errors read together, in a process group of its own, and waits
// up to `seconds` for it to end; past that, or soon after `stop` is raised,
// the group is killed and reaped. No shell sees the arguments.
Outcome run(const std::vector<std::string>& argv, double seconds, const std::atomic<bool>* stop = nullptr);

// The command line argv stands for, as the user would type it: the program
// by its name ("ollama rm llama3:latest").
std::string command_line(const std::vector<std::string>& argv);

// Why an entry its tool was to remove is still there after outcome, for the
// user: `tool` is the program's name.
std::string reason(const Outcome& outcome, const std::string& tool);

// The model a manifest below the store at models is (the reverse of
// ollama_manifest_of): "llama3:latest" for manifests/registry.ollama.ai/
// library/llama3/latest; empty for a path that is no manifest of a name
// Ollama reads back to that very file.
std::string ollama_model_of(const std::string& models, const std::string& manifest);

// The ID by which `ollama list` names the model a manifest describes: the
// first twelve hexadecimal digits of the SHA-256 of the manifest's bytes.
// Empty when the file cannot be read.
std::string ollama_manifest_id(const std::string& manifest);

// Whether the output of `ollama list` (a header, then a line per model:
// name, ID, size, age) names model with that ID. Ollama's names are
// compared without regard to case, as Ollama compares them.
bool ollama_lists(std::string_view list_output, std::string_view model, std::string_view id);

// Before `ollama rm` (removal: the program, "rm", the model's name) is
// run on the model whose manifest (a scan path) the window listed: asks
// `ollama list` of the server the command talks to. Done only when that
// server holds the model with this very manifest; a server serving another
// store would remove its own copy. Otherwise the outcome to report: the
// listing's failure, or Failed with no words when the server holds another
// copy or none.
Outcome ollama_confirms(const std::vector<std::string>& removal, const std::string& manifest, double seconds,
                        const std::atomic<bool>* stop = nullptr);

// The last non-empty line of a tool's output, without a trailing "\r" or
// blanks, at most 300 bytes of it; exposed for tests.
std::string last_line(std::string_view output);

}  // namespace tool_removal
