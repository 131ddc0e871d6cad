import { describe, expect, it } from 'vitest';
import { cleanCaptureTitle, keepLeadingCapital } from './titleCleaning';

describe('cleanCaptureTitle', () => {
  it.each([
    ['  купить \t хлеб  ', 'купить хлеб'],
    ['купить хлеб , молоко ;и сыр !', 'купить хлеб, молоко;и сыр!'],
    [', . ; : — – - купить', 'купить'],
    ['купить , ; : — – - ', 'купить'],
    ['Позвонить маме.', 'Позвонить маме.'],
    ['Правда?', 'Правда?'],
    ['Правда ?', 'Правда?'],
    ['dentist !1', 'dentist !1'],
    ['dentist !!', 'dentist!!'],
    ['ask ?why', 'ask ?why'],
    ['what now ?!', 'what now?!'],
    ['позвонить маме в', 'позвонить маме'],
    ['встреча на с до', 'встреча'],
    ['call mum starting from on at by', 'call mum'],
    ['позвонить В', 'позвонить В'],
    ['позвонить маме-в', 'позвонить маме-в'],
    ['в', ''],
    ['', ''],
    ['позвонить маме, в', 'позвонить маме,'],
  ])('%j gives %j', (text, cleaned) => {
    expect(cleanCaptureTitle(text)).toBe(cleaned);
  });
});

describe('keepLeadingCapital', () => {
  it.each([
    ['Завтра купить хлеб', 'купить хлеб', 'Купить хлеб'],
    ['завтра Купить', 'Купить', 'Купить'],
    ['завтра купить', 'купить', 'купить'],
    ['  Ёлка завтра', 'ёлка', 'Ёлка'],
    ['1 кг завтра', 'кг', 'кг'],
    ['Завтра', '', ''],
    ['𐐀 deseret', '𐐨 deseret', '𐐀 deseret'],
  ])('%j and %j give %j', (text, cleaned, title) => {
    expect(keepLeadingCapital(text, cleaned)).toBe(title);
  });
});
