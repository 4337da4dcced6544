#include "z_standard/Z_Log.h"

#include <atomic>
#include <cstring>

#include "Platform/PlatFile.h"
#include "z_standard/Z_DateTime.h"
#include "z_standard/Z_File.h"
#include "z_standard/Z_List.h"
#include "z_standard/Z_Lock.h"

namespace {

struct LogRecord {
    Z_File m_File;
    int32_t m_WithTime = 0;
    int32_t m_WithSource = 0;
    int32_t m_MaxLevel = -1;
    Z_LogHandle m_Id = 0;
};

// Trivially destructible flags, valid before the module state is built and
// after it is gone: writes are ignored while logging is not enabled, and
// nothing touches the lock or the list once they were destroyed at exit.
std::atomic<int32_t> g_Enabled{0};
std::atomic<int32_t> g_Destroyed{0};

struct LogModule {
    Z_CriticalSection m_Lock;
    Z_List<LogRecord*> m_Logs;
    Z_LogHandle m_NextId = 1;

    LogModule() { m_Logs.Init(1, 1); }
    ~LogModule() {
        g_Enabled.store(0);
        g_Destroyed.store(1);
        m_Lock.Enter();
        while (!m_Logs.IsEmpty()) delete m_Logs.RemoveHead();  // closes the files
        m_Lock.Leave();
    }

    Z_List<LogRecord*>::Node* Find(Z_LogHandle id) {
        for (Z_List<LogRecord*>::Node* node = m_Logs.GetHead(); node != nullptr; node = node->Next()) {
            if (node->Data()->m_Id == id) return node;
        }
        return nullptr;
    }
};

LogModule& Logs() {
    static LogModule module;
    return module;
}

// The lock and the list exist before the program's entry point.
const struct LogModuleAtStart {
    LogModuleAtStart() { Logs(); }
} g_LogModuleAtStart;

bool WriteNarrow(Z_File& file, const Z_String& text) {
    const char* narrow = text.GetNarrow();
    uint32_t length = text.GetLength();
    return narrow == nullptr || length == 0 || file.Write(narrow, 1, length);
}

}  // namespace

Z_LogHandle Z_LogOpen(const Z_String& path, int32_t maxLevel, bool withTime, bool withSource) {
    if (g_Destroyed.load() != 0) return 0;
    LogModule& module = Logs();
    Z_AutoLock guard(module.m_Lock);

    LogRecord* record = new LogRecord;
    record->m_Id = module.m_NextId++;
    Z_List<LogRecord*>::Node* node = module.m_Logs.AddTail(record);

    Z_String date;
    Z_GetCurrentDateText(date, 1);
    date += "\r\n";
    // The program's path as the system writes it (the game's own paths use
    // backslashes; a reader of the log looks for the file on disk).
    const std::string executable = Plat_GetExecutablePath() + "\r\n";

    record->m_MaxLevel = maxLevel;
    record->m_WithTime = withTime ? 1 : 0;
    record->m_WithSource = withSource ? 1 : 0;
    bool ok = record->m_File.OpenWrite(path, true) && WriteNarrow(record->m_File, date) &&
              record->m_File.Write(executable.data(), 1, static_cast<uint32_t>(executable.size()));
    if (!ok) {
        module.m_Logs.RemoveNode(node);
        delete record;
        return 0;
    }
    g_Enabled.store(1);
    return record->m_Id;
}

void Z_LogWrite(Z_LogHandle log, const Z_String& message, int32_t level, const Z_String& sourceFile,
                const Z_String& line) {
    if (log == 0 || g_Enabled.load() == 0) return;
    LogModule& module = Logs();
    Z_AutoLock guard(module.m_Lock);
    Z_List<LogRecord*>::Node* node = module.Find(log);
    if (node == nullptr) return;
    LogRecord* record = node->Data();
    if (!record->m_File.IsOpen()) return;
    if (record->m_MaxLevel != -1 && level > record->m_MaxLevel) return;

    Z_String text("");
    if (record->m_WithTime) {
        Z_String time;
        Z_GetCurrentTimeText(time, 6);
        text += "[";
        text += time;
        text += "] ";
    }
    Z_String body(message);
    body.Replace(u'\r', u' ');
    body.Replace(u'\n', u' ');
    text += body;
    if (record->m_WithSource) {
        Z_String name;
        sourceFile.GetFileName(name, true);
        text += " (";
        text += name;
        text += ", ";
        text += line;
        text += ")";
    }
    text += "\r\n";
    WriteNarrow(record->m_File, text);  // a failed write loses the line
}

void Z_LogClose(Z_LogHandle log) {
    if (log == 0 || g_Destroyed.load() != 0) return;
    LogModule& module = Logs();
    Z_AutoLock guard(module.m_Lock);
    Z_List<LogRecord*>::Node* node = module.Find(log);
    if (node == nullptr) return;
    LogRecord* record = node->Data();
    module.m_Logs.RemoveNode(node);
    delete record;  // closes the file
}
