import { describe, expect, it } from 'vitest';
import { parseDeepLinkHosts, routeFromDeepLink } from './deepLinkRules';

const HOSTS = ['quoma.example.ru', 'quoma.example.app'];

describe('routeFromDeepLink', () => {
  it.each([
    ['corvane-quoma://capture', '/capture'],
    ['corvane-quoma://item/abc/', '/item/abc'],
    ['corvane-quoma://item/abc///', '/item/abc'],
    ['corvane-quoma://item/a-b_c', '/item/a-b_c'],
    ['corvane-quoma://item/a.b', null],
    ['corvane-quoma://shared/ws:team:1/item/i1', '/shared/ws:team:1/item/i1'],
    ['corvane-quoma://shared/ws:team', '/shared/ws:team'],
    ['corvane-quoma://project/p:1', null],
    ['corvane-quoma://anytime?type=idea', '/anytime?type=idea'],
    ['corvane-quoma://inbox#frag', '/inbox'],
    ['corvane-quoma://inbox?x=1#frag', '/inbox?x=1'],
    ['corvane-quoma:///today', '/today'],
    ['corvane-quoma://', '/'],
    ['corvane-quoma://settings/account', '/settings/account'],
    ['corvane-quoma://settings/a/b', null],
    ['corvane-quoma://tag/work', null],
    ['corvane-quoma://Capture', null],
    ['corvane-quoma://join/tok_1', '/join/tok_1'],
    ['corvane-quoma://workspace', '/workspace'],
    ['corvane-quoma-debug://inbox', '/inbox'],
    ['https://quoma.example.ru/inbox/', '/inbox'],
    ['https://quoma.example.app:8443/item/x?y=2', '/item/x?y=2'],
    ['https://QUOMA.example.app/today', '/today'],
    ['https://evil.example.com/inbox', null],
    ['http://quoma.example.ru/inbox', null],
    ['file:///home/u/notes.txt', null],
    ['/inbox', null],
    ['not a url', null],
    ['', null],
  ])('%s → %s', (url, path) => expect(routeFromDeepLink(url, HOSTS)).toBe(path));
});

describe('the web hosts setting', () => {
  it.each([
    [undefined, ['quoma.corvane.ru', 'quoma.corvane.app']],
    [' a.example , B.example ,', ['a.example', 'b.example']],
    ['', []],
  ])('%o gives %o', (setting, hosts) => expect(parseDeepLinkHosts(setting)).toEqual(hosts));
});
