#include "kelvane/scriptserver.h"

#include <mruby.h>
#include <mruby/array.h>
#include <mruby/compile.h>
#include <mruby/debug.h>
#include <mruby/error.h>
#include <mruby/irep.h>
#include <mruby/proc.h>
#include <mruby/string.h>
#include <mruby/variable.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "kelvane/class.h"
#include "kelvane/core.h"
#include "kelvane/logserver.h"

// mruby unwinds with longjmp. Every function below that calls into mruby
// keeps only plain values in its frame; the C++ work (strings, the core,
// streams) happens in helpers that have returned before anything can raise.

namespace kelvane {

namespace {

// What the script functions reach through mrb->ud while a script runs.
struct ScriptHost {
  Core* core;
  LogServer* log;
  const char* fileName;  // the script's, for error lines
  RClass* nodeClass;     // what node() makes
};

ScriptHost* Host(mrb_state* mrb) { return static_cast<ScriptHost*>(mrb->ud); }

// --- C++ side of the script functions; they never throw. -----------------

bool HostNew(ScriptHost* host, const char* cls, size_t clsLen, const char* path, size_t pathLen) {
  try {
    const std::string className(cls, clsLen);
    const std::string nodePath(path, pathLen);
    std::string reason;  // copied: the exception is gone after its handler
    try {
      if (host->core->CreateAt(className, nodePath)) return true;
    } catch (const std::exception& e) {
      reason = std::string(": ") + e.what();
    } catch (...) {
      reason = ": unknown exception";
    }
    host->log->Error() << "ERROR: (ScriptServer) new('" << className << "', '" << nodePath << "') failed"
                       << reason << "\n";
  } catch (...) {
  }
  return false;
}

bool HostExists(ScriptHost* host, const char* path, size_t pathLen) {
  try {
    return static_cast<bool>(host->core->Get(std::string(path, pathLen)));
  } catch (...) {
    return false;
  }
}

bool HostLog(ScriptHost* host, const char* target, size_t targetLen, unsigned mask) {
  try {
    const std::string name(target, targetLen);
    if (name == "stdout") {
      host->log->AddStream(&std::cout, mask);
      return true;
    }
    if (name == "stderr") {
      host->log->AddStream(&std::cerr, mask);
      return true;
    }
    std::unique_ptr<std::ofstream> file(new std::ofstream(name, std::ios::out | std::ios::app));
    if (!file->is_open()) {
      host->log->Error() << "ERROR: (ScriptServer) cannot open log file '" << name << "'\n";
      return false;
    }
    host->log->AddStream(std::move(file), mask);
    return true;
  } catch (...) {
    return false;
  }
}

void HostLogOff(ScriptHost* host) {
  try {
    host->log->RemoveAllStreams();
  } catch (...) {
  }
}

// The text of a String or Symbol; false for any other value.
bool TextOf(mrb_state* mrb, mrb_value v, std::string* text) {
  if (mrb_string_p(v)) {
    text->assign(RSTRING_PTR(v), static_cast<size_t>(RSTRING_LEN(v)));
    return true;
  }
  if (mrb_symbol_p(v)) {
    mrb_int len = 0;
    const char* name = mrb_sym_name_len(mrb, mrb_symbol(v), &len);
    if (name == nullptr) return false;
    text->assign(name, static_cast<size_t>(len));
    return true;
  }
  return false;
}

// A script value as a node function receives it; reads only, never raises.
Class::ScriptValue ValueOf(mrb_value v) {
  Class::ScriptValue value;
  if (mrb_nil_p(v)) {
    value.kind = Class::ScriptValue::kNil;
  } else if (mrb_integer_p(v)) {
    value.kind = Class::ScriptValue::kInteger;
    value.integer = static_cast<long long>(mrb_integer(v));
  } else if (mrb_float_p(v)) {
    value.kind = Class::ScriptValue::kFloat;
    value.number = static_cast<double>(mrb_float(v));
  } else if (mrb_true_p(v) || mrb_false_p(v)) {
    value.kind = Class::ScriptValue::kBool;
    value.flag = mrb_true_p(v);
  } else if (mrb_string_p(v)) {
    value.kind = Class::ScriptValue::kString;
    value.text.assign(RSTRING_PTR(v), static_cast<size_t>(RSTRING_LEN(v)));
  } else {
    value.kind = Class::ScriptValue::kOther;
  }
  return value;
}

// Calls the function named by `function` on the node at `path` with the
// `argc` values at `argv`. A bad call (no such node, function, arguments
// that do not fit, values the node refuses) is logged as a script error at
// `line` and answered with false; it changes nothing and raises nothing, so
// the script goes on.
bool HostCall(ScriptHost* host, mrb_state* mrb, int line, mrb_value path, mrb_value function,
              const mrb_value* argv, mrb_int argc) {
  try {
    std::string nodePath;
    std::string name;
    std::string why;
    if (!TextOf(mrb, path, &nodePath) || !TextOf(mrb, function, &name)) {
      why = "a node function needs a node path and a function name";
    } else {
      const std::string call = name + " on '" + nodePath + "': ";
      boost::shared_ptr<Leaf> node = host->core->Get(nodePath);
      boost::shared_ptr<Class> cls = node ? node->GetClass() : boost::shared_ptr<Class>();
      if (!node) {
        why = call + "there is no node there";
      } else if (!cls) {
        why = call + "the node has no functions";
      } else {
        Class::TScriptValues values;
        values.reserve(static_cast<size_t>(argc));
        for (mrb_int k = 0; k < argc; ++k) values.push_back(ValueOf(argv[k]));
        if (cls->CallScriptFunction(*node, name, values, &why)) return true;
        why = call + why;
      }
    }
    LogServer& log = host->log->Error();
    log << "ERROR: (ScriptServer) " << host->fileName;
    if (line >= 0) log << ":" << line;
    log << ": " << why << "\n";
  } catch (...) {
  }
  return false;
}

// The line of the Ruby code that called the running C function, -1 if it
// cannot be told. The C function has a call frame of its own; the frames
// below it belong to its callers, the nearest Ruby one first.
int CallerLine(mrb_state* mrb) {
  for (ptrdiff_t k = mrb->c->ci - mrb->c->cibase - 1; k >= 0; --k) {
    const mrb_callinfo* ci = mrb->c->cibase + k;
    const RProc* proc = ci->proc;
    if (proc == nullptr || MRB_PROC_CFUNC_P(proc) || proc->body.irep == nullptr || ci->pc == nullptr) {
      continue;
    }
    const mrb_irep* irep = proc->body.irep;
    // pc is past the call instruction; the byte before it belongs to the call.
    const ptrdiff_t at = ci->pc - irep->iseq - 1;
    if (at < 0) continue;
    return mrb_debug_get_line(mrb, irep, static_cast<uint32_t>(at));
  }
  return -1;
}

// --- The script functions. ---------------------------------------------

mrb_value ScriptCall(mrb_state* mrb, mrb_value) {
  const mrb_value* argv = nullptr;
  mrb_int argc = 0;
  mrb_get_args(mrb, "*", &argv, &argc);
  const int line = CallerLine(mrb);
  if (argc < 2) {
    return mrb_bool_value(HostCall(Host(mrb), mrb, line, mrb_nil_value(), mrb_nil_value(), nullptr, 0));
  }
  return mrb_bool_value(HostCall(Host(mrb), mrb, line, argv[0], argv[1], argv + 2, argc - 2));
}

mrb_value ScriptNode(mrb_state* mrb, mrb_value) {
  mrb_value path = mrb_nil_value();
  mrb_get_args(mrb, "S", &path);
  mrb_value node = mrb_obj_new(mrb, Host(mrb)->nodeClass, 0, nullptr);
  // A copy, so that the script changing its string later does not move it.
  mrb_iv_set(mrb, node, mrb_intern_lit(mrb, "@path"), mrb_str_dup(mrb, path));
  return node;
}

// Every method called on what node() made is a function of that node.
mrb_value ScriptNodeFunction(mrb_state* mrb, mrb_value self) {
  const mrb_value* argv = nullptr;
  mrb_int argc = 0;
  mrb_get_args(mrb, "*", &argv, &argc);
  const int line = CallerLine(mrb);
  const mrb_value path = mrb_iv_get(mrb, self, mrb_intern_lit(mrb, "@path"));
  if (argc < 1) return mrb_bool_value(HostCall(Host(mrb), mrb, line, path, mrb_nil_value(), nullptr, 0));
  return mrb_bool_value(HostCall(Host(mrb), mrb, line, path, argv[0], argv + 1, argc - 1));
}

mrb_value ScriptNew(mrb_state* mrb, mrb_value) {
  const char* cls = nullptr;
  mrb_int clsLen = 0;
  const char* path = nullptr;
  mrb_int pathLen = 0;
  mrb_get_args(mrb, "ss", &cls, &clsLen, &path, &pathLen);
  return mrb_bool_value(
      HostNew(Host(mrb), cls, static_cast<size_t>(clsLen), path, static_cast<size_t>(pathLen)));
}

mrb_value ScriptExists(mrb_state* mrb, mrb_value) {
  const char* path = nullptr;
  mrb_int pathLen = 0;
  mrb_get_args(mrb, "s", &path, &pathLen);
  return mrb_bool_value(HostExists(Host(mrb), path, static_cast<size_t>(pathLen)));
}

// The priority named by a symbol or string; eNone for an unknown name.
unsigned PriorityByName(mrb_state* mrb, mrb_value v) {
  const char* name = nullptr;
  mrb_int len = 0;
  if (mrb_symbol_p(v)) {
    name = mrb_sym_name_len(mrb, mrb_symbol(v), &len);
  } else if (mrb_string_p(v)) {
    name = RSTRING_PTR(v);
    len = RSTRING_LEN(v);
  }
  if (name == nullptr) return LogServer::eNone;
  struct Entry {
    const char* name;
    unsigned priority;
  };
  static const Entry kEntries[] = {{"debug", LogServer::eDebug},
                                   {"normal", LogServer::eNormal},
                                   {"warning", LogServer::eWarning},
                                   {"error", LogServer::eError},
                                   {"all", LogServer::eAll}};
  for (const Entry& e : kEntries) {
    if (static_cast<size_t>(len) == std::strlen(e.name) && std::memcmp(name, e.name, len) == 0) {
      return e.priority;
    }
  }
  return LogServer::eNone;
}

mrb_value ScriptLog(mrb_state* mrb, mrb_value) {
  const char* target = nullptr;
  mrb_int targetLen = 0;
  const mrb_value* argv = nullptr;
  mrb_int argc = 0;
  mrb_get_args(mrb, "s*", &target, &targetLen, &argv, &argc);
  unsigned mask = argc == 0 ? static_cast<unsigned>(LogServer::eAll) : 0u;
  for (mrb_int i = 0; i < argc; ++i) {
    const unsigned p = PriorityByName(mrb, argv[i]);
    if (p == LogServer::eNone) {
      mrb_raise(mrb, E_ARGUMENT_ERROR,
                "unknown log priority (use :debug, :normal, :warning, :error or :all)");
    }
    mask |= p;
  }
  return mrb_bool_value(HostLog(Host(mrb), target, static_cast<size_t>(targetLen), mask));
}

mrb_value ScriptLogOff(mrb_state* mrb, mrb_value) {
  mrb_get_args(mrb, "");
  HostLogOff(Host(mrb));
  return mrb_nil_value();
}

// --- Running a script. ---------------------------------------------------

// Everything the protected bodies read and write; plain values only.
struct RunJob {
  const char* code;
  size_t codeLen;
  const char* fileName;
  mrbc_context* cxt;
  // A syntax error: its line and message, copied out of the parser.
  bool syntaxError;
  int syntaxLine;
  char syntaxMessage[256];
  // A runtime error: the exception, then its location and description.
  mrb_value exc;
  mrb_value where;
  mrb_value what;
};

mrb_value RunBody(mrb_state* mrb, void* data) {
  RunJob* job = static_cast<RunJob*>(data);
  mrb_define_method(mrb, mrb->kernel_module, "new", ScriptNew, MRB_ARGS_REQ(2));
  mrb_define_method(mrb, mrb->kernel_module, "exists?", ScriptExists, MRB_ARGS_REQ(1));
  mrb_define_method(mrb, mrb->kernel_module, "log", ScriptLog, MRB_ARGS_REQ(1) | MRB_ARGS_REST());
  mrb_define_method(mrb, mrb->kernel_module, "log_off", ScriptLogOff, MRB_ARGS_NONE());
  mrb_define_method(mrb, mrb->kernel_module, "call", ScriptCall, MRB_ARGS_ANY());
  mrb_define_method(mrb, mrb->kernel_module, "node", ScriptNode, MRB_ARGS_REQ(1));
  // Derived from BasicObject, so that hardly any method name is taken by
  // Ruby's own and every other name reaches method_missing.
  RClass* nodeClass = mrb_define_class(mrb, "SceneNode", mrb_class_get(mrb, "BasicObject"));
  mrb_define_method(mrb, nodeClass, "method_missing", ScriptNodeFunction, MRB_ARGS_ANY());
  Host(mrb)->nodeClass = nodeClass;
  job->cxt = mrbc_context_new(mrb);
  job->cxt->capture_errors = TRUE;
  mrbc_filename(mrb, job->cxt, job->fileName);
  mrb_parser_state* p = mrb_parse_nstring(mrb, job->code, job->codeLen, job->cxt);
  if (p == nullptr) {
    mrb_raise(mrb, E_RUNTIME_ERROR, "cannot create the script parser");
  }
  if (p->nerr > 0) {
    job->syntaxError = true;
    job->syntaxLine = p->error_buffer[0].lineno;
    std::snprintf(job->syntaxMessage, sizeof job->syntaxMessage, "%s",
                  p->error_buffer[0].message != nullptr ? p->error_buffer[0].message : "syntax error");
    mrb_parser_free(p);
    return mrb_nil_value();
  }
  mrb_load_exec(mrb, p, job->cxt);  // frees the parser
  if (mrb->exc == nullptr) return mrb_nil_value();
  // Returned, so that mrb_protect_error keeps it from the collector.
  job->exc = mrb_obj_value(mrb->exc);
  mrb->exc = nullptr;
  return job->exc;
}

// Fills job->where with the first backtrace entry ("file:line") and
// job->what with "message (Class)". May raise: a script can redefine both.
mrb_value DescribeBody(mrb_state* mrb, void* data) {
  RunJob* job = static_cast<RunJob*>(data);
  // Keep the exception from being collected while it is described.
  mrb_gc_protect(mrb, job->exc);
  job->what = mrb_inspect(mrb, job->exc);
  mrb_value trace = mrb_funcall(mrb, job->exc, "backtrace", 0);
  if (mrb_array_p(trace) && RARRAY_LEN(trace) > 0) {
    job->where = mrb_ary_ref(mrb, trace, 0);
  }
  return mrb_nil_value();
}

std::string StringOf(mrb_value v) {
  if (!mrb_string_p(v)) return std::string();
  return std::string(RSTRING_PTR(v), static_cast<size_t>(RSTRING_LEN(v)));
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The directory of the running program, empty if it cannot be found.
std::string ProgramDirectory() {
  std::vector<char> buf(4096);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return std::string();
  std::string path(buf.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash == 0 ? 1 : slash);
}

// The places RunInitScript looks, in order.
std::vector<std::string> Candidates(const std::string& fileName, const std::string& relPath,
                                    EInitScriptType type, const std::string& dotName,
                                    const std::string& installedDir) {
  std::vector<std::string> places;
  if (type == IS_USERLOCAL) {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') places.push_back(Join(Join(home, dotName), fileName));
  }
  places.push_back(Join(relPath, fileName));
  const std::string programDir = ProgramDirectory();
  if (!programDir.empty()) places.push_back(Join(Join(programDir, relPath), fileName));
  if (!installedDir.empty() && installedDir[0] == '/') {
    places.push_back(Join(installedDir, fileName));
  } else if (!installedDir.empty() && !programDir.empty()) {
    places.push_back(Join(Join(programDir, installedDir), fileName));
  }
  return places;
}

}  // namespace

ScriptServer::ScriptServer(const boost::weak_ptr<Core>& core) : mCore(core) {}

ScriptServer::~ScriptServer() = default;

std::string ScriptServer::LocateInitScript(const std::string& fileName, const std::string& relPath,
                                           EInitScriptType type) const {
  for (const std::string& place : Candidates(fileName, relPath, type, mDotName, mInstalledDir)) {
    if (IsRegularFile(place)) return place;
  }
  return std::string();
}

bool ScriptServer::RunInitScript(const std::string& fileName, const std::string& relPath,
                                 EInitScriptType type) {
  boost::shared_ptr<Core> core = mCore.lock();
  if (!core) return false;
  const std::vector<std::string> places = Candidates(fileName, relPath, type, mDotName, mInstalledDir);
  for (const std::string& place : places) {
    if (IsRegularFile(place)) {
      core->GetLogServer()->Debug() << "(ScriptServer) running init script " << place << "\n";
      return Run(place);
    }
  }

  LogServer& log = core->GetLogServer()->Error();
  log << "ERROR: (ScriptServer) cannot find init script '" << fileName << "'; tried";
  for (size_t i = 0; i < places.size(); ++i) {
    log << (i == 0 ? " " : ", ") << "'" << places[i] << "'";
  }
  std::vector<char> cwd(4096);
  if (getcwd(cwd.data(), cwd.size()) != nullptr) log << " (working directory '" << cwd.data() << "')";
  log << "\n";
  return false;
}

bool ScriptServer::Run(const std::string& path) {
  boost::shared_ptr<Core> core = mCore.lock();
  if (!core) return false;
  std::ifstream in;
  if (IsRegularFile(path)) in.open(path, std::ios::in | std::ios::binary);
  std::ostringstream code;
  // An empty file is a valid script; only a failed open or read is an error.
  if (in.is_open()) code << in.rdbuf();
  if (!in.is_open() || in.bad()) {
    core->GetLogServer()->Error() << "ERROR: (ScriptServer) cannot read script '" << path << "'\n";
    core->GetLogServer()->flush();
    return false;
  }
  return Eval(code.str(), path);
}

bool ScriptServer::Eval(const std::string& code, const std::string& name) {
  boost::shared_ptr<Core> core = mCore.lock();
  if (!core) return false;
  LogServer& log = *core->GetLogServer();

  mrb_state* mrb = mrb_open();
  if (mrb == nullptr) {
    log.Error() << "ERROR: (ScriptServer) cannot start the Ruby interpreter\n";
    return false;
  }
  ScriptHost host{core.get(), &log, name.c_str(), nullptr};
  mrb->ud = &host;

  RunJob job;
  std::memset(&job, 0, sizeof job);
  job.code = code.data();
  job.codeLen = code.size();
  job.fileName = name.c_str();
  job.exc = mrb_nil_value();
  job.where = mrb_nil_value();
  job.what = mrb_nil_value();

  const int arena = mrb_gc_arena_save(mrb);
  mrb_bool raised = FALSE;
  mrb_value escaped = mrb_protect_error(mrb, RunBody, &job, &raised);
  if (raised) job.exc = escaped;

  bool ok = true;
  if (job.syntaxError) {
    log.Error() << "ERROR: (ScriptServer) " << name << ":" << job.syntaxLine << ": " << job.syntaxMessage
                << "\n";
    ok = false;
  } else if (!mrb_nil_p(job.exc)) {
    mrb_bool failed = FALSE;
    mrb_protect_error(mrb, DescribeBody, &job, &failed);
    std::string where = StringOf(job.where);
    std::string what = StringOf(job.what);
    if (where.empty()) where = name;
    if (failed || what.empty()) what = "script error";
    log.Error() << "ERROR: (ScriptServer) " << where << ": " << what << "\n";
    ok = false;
  }
  mrb_gc_arena_restore(mrb, arena);

  if (job.cxt != nullptr) mrbc_context_free(mrb, job.cxt);
  mrb->ud = nullptr;
  mrb_close(mrb);
  // The script's lines go out now: a program that ends without closing the
  // log (strikel --help calls exit) would lose them.
  log.flush();
  return ok;
}

}  // namespace kelvane
