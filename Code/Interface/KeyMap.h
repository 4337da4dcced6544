// The key map: which key, with which modifiers, triggers each of the 156 key
// commands. Command c uses the slot that its row of the hot-key table names;
// every accessor that takes a command goes through that row. Key maps are
// kept in key files (KeyFileFormat.h); a player's key file that cannot be
// read is kept aside and the defaults are used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "z_standard/Z_String.h"

// One binding of the key map: a keyboard scan code (-1 unbound), the modifier
// mask and the event (1 on press, 0 on release).
struct KeyBinding
{
    int32_t scanCode;
    int32_t modifiers;
    int32_t value;
};
constexpr uint32_t KEY_MAP_BINDINGS = 156;

class KeyMap
{
public:
    // Gives the key map its built-in default bindings (every command not in
    // the default table unbound).
    static void SetDefaultBindings();
    // Start-up: the built-in defaults.
    static void InitDefaults();
    // True once the built-in defaults have been set.
    static bool HasDefaults();
    // Unbinds every slot (scan code -1, mask 0, event 0).
    static void Clear();

    // 0 (nothing changed) for a command outside 0..155.
    static int32_t SetBinding(int32_t command, int32_t scanCode, int32_t event, int32_t mask);
    static int32_t SetEntry(int32_t command, const KeyBinding& entry);
    // The entry of the command's slot; null for a command outside 0..155.
    static const KeyBinding* GetEntry(int32_t command);
    // The fields of the command's slot (-1, 0, 0 for a command outside the
    // table).
    static int32_t GetKey(int32_t command);
    static int32_t GetMask(int32_t command);
    static int32_t GetEvent(int32_t command);

    // The user's key file when the flag is set or it exists, else the default
    // file when it exists (true in both cases); otherwise the path is emptied
    // and false returned.
    static bool ChooseFile(Z_String& path, int32_t force);
    // Sets the defaults, then reads the bindings of the file; false when the
    // file is missing, falls short or says more entries than the table holds
    // (the reason goes to the log). A user key file that cannot be read is
    // renamed aside ("User Keys.key.unreadable") so it is never overwritten.
    static bool Read(const Z_String& path);
    // Writes count 156 and every entry (through a temporary file); false when
    // the file could not be written.
    static bool Write(const Z_String& path);
    // Reads the default key file, or sets the defaults when it cannot be read.
    static void LoadDefaultFile();
    // Copies the bindings of a stored player profile; false when none has that name.
    static bool CopyFromProfile(const Z_String& profileName);
    // The current KEY_MAP_BINDINGS bindings in slot order, and all of them
    // replaced (a copy of another key map).
    static void GetBindings(KeyBinding* out);
    static void SetBindings(const KeyBinding* in);
    // The bindings of the built-in defaults, and those of the default key
    // file (the built-in ones when it cannot be read), in slot order; the
    // key map itself does not change.
    static void GetBuiltInBindings(KeyBinding* out);
    static void GetDefaultFileBindings(KeyBinding* out);
    // The key-map slot of a command; -1 for a command outside 0..155.
    static int32_t GetSlot(int32_t command);
    // Where the current bindings came from: the file read last, "default"
    // or the profile's name.
    static const Z_String& GetSource();

    // Display text of a binding: the modifier prefix, a blank and the key's
    // name, both from the "DIK_Keys" text table (the key's name is the text
    // whose id is the scan code, text 0 for an unbound key).
    static void GetBindingText(Z_String& out, int32_t command);
    static void FormatBinding(Z_String& out, int32_t scanCode, int32_t mask);

    // Parses a key-file image over the bindings (the caller sets the defaults
    // first): 1 when it was read whole; 0 with the reason otherwise (the
    // entries read before a short end keep the file's values).
    static int32_t ParseFile(const uint8_t* data, size_t size, KeyBinding* bindings, Z_String* reason);
};
