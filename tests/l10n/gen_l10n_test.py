#!/usr/bin/env python3
"""The catalogue check finds what it is there for, on small catalogues."""

import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'l10n'))
import gen_l10n  # noqa: E402

ENGLISH = {
    'cancel': 'Cancel',
    'orderNumber': 'Order No.: {0}',
    '@orderNumber': {'args': [{'name': 'number', 'type': 'text'}]},
    'minutesAgo': {'one': '1 minute ago', 'other': '{0} minutes ago'},
    '@minutesAgo': {'args': [{'name': 'count', 'type': 'int'}], 'plural': True},
    'global': 'Global',
    '@global': {'member': False},
}
COMPLETE = {
    'en': ENGLISH,
    'ja': {'cancel': 'キャンセル', 'orderNumber': '注文番号: {0}', 'minutesAgo': '{0}分前', 'global': 'グローバル'},
    'ru': {'cancel': 'Отмена', 'orderNumber': 'Номер заказа: {0}',
           'minutesAgo': {'one': '{0} минута назад', 'few': '{0} минуты назад', 'many': '{0} минут назад',
                          'other': '{0} минуты назад'},
           'global': 'Глобальный'},
    'zh_CN': {'cancel': '取消', 'orderNumber': '订单号: {0}', 'minutesAgo': '{0} 分钟前', 'global': '全局'},
}


def check(sources, fixture=None, complete=gen_l10n.LOCALES, glossary=None):
    with tempfile.TemporaryDirectory() as folder:
        for locale, texts in sources.items():
            with open(os.path.join(folder, locale + '.json'), 'w', encoding='utf-8') as f:
                json.dump(texts, f, ensure_ascii=False)
        keys, texts = gen_l10n.read_catalogue(folder)
        return gen_l10n.check_catalogue(keys, texts, fixture, complete, glossary)


def altered(locale, key, value):
    sources = json.loads(json.dumps(COMPLETE))
    if value is None:
        del sources[locale][key]
    else:
        sources[locale][key] = value
    return sources


class CatalogueCheckTest(unittest.TestCase):
    def test_a_complete_catalogue_passes(self):
        self.assertEqual(check(COMPLETE), [])

    def test_faults_are_reported(self):
        cases = [
            ('missing key', altered('ja', 'cancel', None), 'ja: key cancel is missing'),
            ('extra key', altered('ru', 'stray', 'x'), 'ru: key stray is not in the English source'),
            ('lost placeholder', altered('zh_CN', 'orderNumber', '订单号'), 'zh_CN: orderNumber has placeholders []'),
            ('added placeholder', altered('ja', 'cancel', '{1}'), 'ja: cancel has placeholders [1]'),
            ('plural without other', altered('ru', 'minutesAgo', {'one': '{0} минута'}),
             'ru: plural key minutesAgo needs the forms one and other'),
            ('unknown plural form', altered('ru', 'minutesAgo', {'one': '{0}', 'other': '{0}', 'lots': '{0}'}),
             'ru: plural key minutesAgo has unknown forms'),
            ('plural object for a plain key', altered('ja', 'cancel', {'other': 'x'}), 'ja: key cancel must be a text'),
        ]
        for name, sources, expected in cases:
            with self.subTest(name):
                problems = check(sources)
                self.assertTrue(any(p.startswith(expected) for p in problems), problems)

    def test_an_incomplete_locale_passes_until_it_must_be_complete(self):
        sources = altered('ja', 'cancel', None)
        self.assertEqual(check(sources, complete=['en']), [])
        self.assertNotEqual(check(sources, complete=['en', 'ja']), [])

    def test_reference_texts_must_match_exactly(self):
        fixture = {'texts': {'ja': {'orderNumber': '注文番号: {0}'}, 'ru': {'cancel': 'Отмена '}},
                   'sameAsEnglish': {'zh_CN': ['cancel']}}
        problems = check(COMPLETE, fixture)
        self.assertEqual(len(problems), 2, problems)
        self.assertTrue(problems[0].startswith('ru: cancel is'))
        self.assertEqual(problems[1], 'zh_CN: cancel must keep the English text')

    def test_names_the_glossary_keeps_stay_in_every_translation(self):
        sources = altered('en', 'cancel', 'Cancel TUN')
        sources['ja']['cancel'] = 'TUN をキャンセル'
        sources['ru']['cancel'] = 'Отменить TUNNEL'
        sources['zh_CN']['cancel'] = '取消虚拟网卡'
        glossary = {'keep': [{'term': 'TUN', 'except': {'zh_CN': ['cancel']}}]}
        self.assertEqual(check(sources, glossary=glossary), ['ru: cancel must keep the term \'TUN\''])

    def test_settled_wordings_are_enforced(self):
        sources = json.loads(json.dumps(COMPLETE))
        sources['en']['fee'] = 'No fees'
        sources['en']['earnings'] = 'Commission'
        sources['ja'].update(fee='手数料なし', earnings='コミッション')
        sources['ru'].update(fee='Без комиссий', earnings='Комиссия')
        sources['zh_CN'].update(fee='无手续费', earnings='收益')
        glossary = {'settled': [
            {'term': 'fee', 'en': r'\bfees?\b', 'ru': {'avoid': ['комисси']}},
            {'term': 'commission', 'en': 'commission', 'ru': {'use': 'комисси'}, 'zh_CN': {'use': '佣金'}},
            {'term': 'cancel', 'keys': ['cancel', 'gone'], 'ja': {'use': 'キャンセル'}},
        ]}
        self.assertEqual(sorted(check(sources, glossary=glossary)), [
            "glossary: 'cancel' names the key gone, which is not in the catalogue",
            "ru: fee must not say 'комисси' (settled term 'fee')",
            "zh_CN: earnings must say '佣金' for the settled term 'commission'",
        ])

    def test_the_glossary_settles_the_wording_of_the_catalogue(self):
        # A later text that goes back to a word the glossary rules out fails.
        keys, texts = gen_l10n.read_catalogue()
        glossary = gen_l10n.load_json(gen_l10n.GLOSSARY)
        self.assertEqual(gen_l10n.check_settled_terms(keys, texts, glossary['settled']), [])
        cases = [('ru', 'userInfo', 'Профиль'), ('ru', 'rechargeCardRuleNoFee', 'Активация 1:1, без комиссий'),
                 ('ru', 'autoRun', 'Автостарт'), ('ja', 'autoRun', '自動起動'), ('ja', 'periodYear', '年額')]
        for locale, name, text in cases:
            with self.subTest(f'{locale} {name}'):
                changed = json.loads(json.dumps(texts))
                changed[locale][name] = text
                problems = gen_l10n.check_settled_terms(keys, changed, glossary['settled'])
                self.assertTrue(problems and all(p.startswith(f'{locale}: {name} ') for p in problems), problems)


class CodeGenerationTest(unittest.TestCase):
    def test_templates_join_pieces_and_arguments(self):
        self.assertEqual(gen_l10n.template_expression('Order No.: {0}'), 'QString(u"Order No.: "_s % a.text(0))')
        self.assertEqual(gen_l10n.template_expression('{0}'), 'QString(a.text(0))')
        self.assertEqual(gen_l10n.template_expression('a "b"\n\\'), 'u"a \\"b\\"\\n\\\\"_s')
        self.assertEqual(gen_l10n.template_expression('{0}/{0}'), 'QString(a.text(0) % u"/"_s % a.text(0))')

    def test_keywords_get_a_member_name_of_their_own(self):
        self.assertEqual(gen_l10n.member_name('auto'), 'autoText')
        self.assertEqual(gen_l10n.member_name('import'), 'import')


if __name__ == '__main__':
    unittest.main()
