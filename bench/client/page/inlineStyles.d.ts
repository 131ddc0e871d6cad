/** A stylesheet imported as its built text, for suites that insert it only while they run. */
declare module '*.css?inline' {
  const css: string;
  export default css;
}
