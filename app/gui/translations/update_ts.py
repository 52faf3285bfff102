#!/usr/bin/env python3
"""Brings the translation files up to date with the program's texts.

The desktop program's texts are written in Traditional Chinese in app/gui (template
rows marked with QT_TRANSLATE_NOOP, QCoreApplication::translate calls, and each
file's Tr() helper, which names its context once, and its TrN() helper for texts with
a count, %n, which take a singular and a plural form). This script finds them all,
keeps the translations the .ts files already hold, adds new texts as unfinished and
drops texts no longer used. Run it after changing a text, then translate what it
marks unfinished (Qt Linguist, or by hand):

    app/gui/translations/update_ts.py
"""
import glob
import html
import os
import re
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
GUI = os.path.dirname(HERE)

LITERALS = r'((?:\s*"(?:[^"\\]|\\.)*")+)'
TR_HELPER = re.compile(r'QString\s+Tr\(const char\* text\)\s*\{\s*return\s+QCoreApplication::translate\("(\w+)",\s*text\)')
# Texts with a count: TrN("...", count), in the context of the file's Tr() helper.
NUMERUS_CALL = re.compile(r'\bTrN\(' + LITERALS + r'\s*,')
CALLS = [
    re.compile(r'\bTr\(' + LITERALS + r'\s*\)'),
    re.compile(r'QCoreApplication::translate\(\s*"(\w+)"\s*,' + LITERALS + r'\s*\)'),
    re.compile(r'QT_TRANSLATE_NOOP\(\s*"(\w+)"\s*,' + LITERALS + r'\s*\)'),
]


ESCAPES = {'n': '\n', 't': '\t', '"': '"', '\\': '\\', "'": "'"}


def unquote(literals):
    text = ''.join(re.findall(r'"((?:[^"\\]|\\.)*)"', literals))
    return re.sub(r'\\(.)', lambda m: ESCAPES.get(m.group(1), m.group(1)), text)


def scan():
    messages = {}  # context -> list of sources, in order found
    numerus = set()  # (context, source) of the texts with a count
    files = sorted(glob.glob(os.path.join(GUI, '**', '*.cpp'), recursive=True) +
                   glob.glob(os.path.join(GUI, '**', '*.h'), recursive=True))
    for path in files:
        if '/tools/' in path:
            continue
        code = open(path, encoding='utf-8').read()
        helper = TR_HELPER.search(code)
        found = []
        for match in CALLS[0].finditer(code):
            if helper:
                found.append((match.start(), helper.group(1), unquote(match.group(1))))
        for match in NUMERUS_CALL.finditer(code):
            if helper:
                found.append((match.start(), helper.group(1), unquote(match.group(1))))
                numerus.add((helper.group(1), unquote(match.group(1))))
        for pattern in CALLS[1:]:
            for match in pattern.finditer(code):
                found.append((match.start(), match.group(1), unquote(match.group(2))))
        for _, context, source in sorted(found):
            sources = messages.setdefault(context, [])
            if source not in sources:
                sources.append(source)
    return messages, numerus


def read_ts(path):
    known = {}
    if not os.path.exists(path):
        return known
    for context in ET.parse(path).getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            translation = message.find('translation')
            if translation is None or translation.get('type') == 'unfinished':
                continue
            forms = [form.text or '' for form in translation.iter('numerusform')]
            if forms:
                known[(name, message.findtext('source'))] = forms
            elif translation.text:
                known[(name, message.findtext('source'))] = translation.text
    return known


def write_ts(path, language, messages, numerus, known):
    out = ['<?xml version="1.0" encoding="utf-8"?>', '<!DOCTYPE TS>',
           f'<TS version="2.1" language="{language}" sourcelanguage="zh_TW">']
    missing = 0
    for context in sorted(messages):
        out.append('<context>')
        out.append(f'    <name>{context}</name>')
        for source in messages[context]:
            counted = (context, source) in numerus
            out.append('    <message numerus="yes">' if counted else '    <message>')
            out.append(f'        <source>{html.escape(source, quote=False)}</source>')
            translation = known.get((context, source))
            if translation is None or counted != isinstance(translation, list):
                missing += 1
                out.append('        <translation type="unfinished"></translation>')
            elif counted:
                out.append('        <translation>')
                for form in translation:
                    out.append(f'            <numerusform>{html.escape(form, quote=False)}</numerusform>')
                out.append('        </translation>')
            else:
                out.append(f'        <translation>{html.escape(translation, quote=False)}</translation>')
            out.append('    </message>')
        out.append('</context>')
    out.append('</TS>')
    with open(path, 'w', encoding='utf-8') as f:
        f.write('\n'.join(out) + '\n')
    return missing


def main():
    messages, numerus = scan()
    status = 0
    for path in sorted(glob.glob(os.path.join(HERE, 'wayfold_*.ts'))):
        language = os.path.basename(path)[len('wayfold_'):-len('.ts')]
        missing = write_ts(path, language, messages, numerus, read_ts(path))
        if missing:
            print(f'{os.path.relpath(path)}: {missing} texts to translate')
            status = 1
    return status


if __name__ == '__main__':
    sys.exit(main())
