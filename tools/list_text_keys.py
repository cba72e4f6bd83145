#!/usr/bin/env python3
"""Lists the localised text keys that the code under src/ looks up, with their English defaults,
and says which string tables hold them, so that missing translations can be seen.

    tools/list_text_keys.py              every key found at a call site
    tools/list_text_keys.py --missing    only keys a language lacks (exit status 1 when any)
    tools/list_text_keys.py --language zh-Hans --missing

A key is found where a lookup (localizedAppString, localizedAppStringIn,
localizedAppStringWithArguments, localizedAppStringWithBoldArguments) names it and its default
as string literals. Keys built at run time ("option." + key + ".title") cannot be found this way;
those call sites are listed separately as dynamic, with the expression as written.
"""

import argparse
import json
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LOOKUPS = ("localizedAppStringWithBoldArguments", "localizedAppStringWithArguments", "localizedAppStringIn",
           "localizedAppString")
TABLES = {"RuleCopy": "RuleCopy", "AppUI": "AppUI", "PermissionCopy": "PermissionCopy",
          "ExecutionLogs": "ExecutionLogs"}
LANGUAGES = ("en", "zh-Hans")

CALL = re.compile(r"\b(" + "|".join(LOOKUPS) + r")\s*\(")
# One C++ string literal, optionally wrapped: "x", u"x", QStringLiteral("x"), QString::fromUtf8("x").
LITERAL = re.compile(r'^(?:QStringLiteral|QString::fromUtf8|QString::fromLatin1|QLatin1String|u8?)?\(?\s*'
                     r'((?:"(?:[^"\\]|\\.)*"\s*)+)\)?$')
STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def call_arguments(text, start):
    """The top-level arguments of the call whose "(" is at text[start - 1]."""
    depth, args, current, i = 1, [], [], start
    while i < len(text) and depth:
        c = text[i]
        if c == '"':
            end = i + 1
            while end < len(text) and text[end] != '"':
                end += 2 if text[end] == "\\" else 1
            current.append(text[i:end + 1])
            i = end + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if not depth:
                break
        if c == "," and depth == 1:
            args.append("".join(current).strip())
            current = []
        else:
            current.append(c)
        i += 1
    args.append("".join(current).strip())
    return args


def literal(argument):
    match = LITERAL.match(argument.strip())
    if not match:
        return None
    return "".join(unescape(s) for s in STRING.findall(match.group(1)))


def unescape(text):
    """Reads the C++ escapes of a string literal (\\n, \\", \\u201C, ...) and keeps every other
    character, UTF-8 included, as written."""
    def escape(match):
        code = match.group(0)
        if code[1] in "uU":
            return chr(int(code[2:], 16))
        return {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'"}.get(code[1], code[1])
    return re.sub(r"\\(u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|.)", escape, text)


def find_lookups():
    found, dynamic = {}, []
    for path in sorted((ROOT / "src").rglob("*")):
        if path.suffix not in (".h", ".cpp") or path.stem == "localization":
            continue
        text = strip_comments(path.read_text(encoding="utf-8"))
        for match in CALL.finditer(text):
            args = call_arguments(text, match.end())
            if match.group(1) == "localizedAppStringIn":
                args = args[1:]
            if len(args) < 2:
                continue
            table = "RuleCopy"
            for arg in args[2:]:
                named = re.search(r"AppStringTable::(\w+)", arg)
                if named:
                    table = TABLES.get(named.group(1), named.group(1))
            line = text.count("\n", 0, match.start()) + 1
            where = f"{path.relative_to(ROOT)}:{line}"
            key, default = literal(args[0]), literal(args[1])
            if key is None:
                dynamic.append((where, table, " ".join(args[0].split()), default))
            else:
                found.setdefault((table, key), (default, where))
    return found, dynamic


def load_tables():
    tables = {}
    for language in LANGUAGES:
        for table in TABLES.values():
            # A table may be split into parts, <Table>.<area>.json, read as one.
            folder = ROOT / "resources" / "i18n" / language
            merged = {}
            for path in sorted(folder.glob(f"{table}.json")) + sorted(folder.glob(f"{table}.*.json")):
                merged.update(json.loads(path.read_text(encoding="utf-8")))
            tables[(language, table)] = merged
    return tables


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--missing", action="store_true", help="only keys that a language lacks")
    parser.add_argument("--language", choices=LANGUAGES, help="check this language only")
    options = parser.parse_args()
    languages = (options.language,) if options.language else LANGUAGES

    found, dynamic = find_lookups()
    tables = load_tables()
    missing_any = False
    for (table, key), (default, where) in sorted(found.items()):
        lacking = [lang for lang in languages if key not in tables[(lang, table)]]
        if options.missing and not lacking:
            continue
        missing_any = missing_any or bool(lacking)
        status = "missing in " + ", ".join(lacking) if lacking else "ok"
        default_text = "<not a literal>" if default is None else json.dumps(default, ensure_ascii=False)
        print(f"{table}\t{key}\t{default_text}\t{status}\t{where}")
    if dynamic and not options.missing:
        print("\nKeys built at run time (check these by hand):")
        for where, table, expression, default in dynamic:
            default_text = "<not a literal>" if default is None else json.dumps(default, ensure_ascii=False)
            print(f"{table}\t{expression}\t{default_text}\t{where}")
    return 1 if options.missing and missing_any else 0


if __name__ == "__main__":
    sys.exit(main())
