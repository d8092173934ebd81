/* The grammar of the pattern-action language. Values are Cells; every rule
   builds its tree node. The parse stack is fixed at 300 entries. The marker
   rules (re_mark, call_mark, fname_mark, params_end_mark) sit in states
   whose only action is their reduction, so they run before the next token
   is read; body_end_mark reduces with the closing brace as lookahead, which
   the symbol table does not affect. */
%{
#include <oxl/engine.h>
#include <string.h>
#include <stdlib.h>

#define YYINITDEPTH 300
#define YYMAXDEPTH 300
#define YYSTACK_USE_ALLOCA 0

static int yylex();
static void yyerror(const char *msg);
static Cell *N(int kind, Cell *l, Cell *r) { return new_tree_node(kind, l, r); }
static Cell *join(Cell *a, Cell *b) {
  if (!a) return b;
  if (!b) return a;
  return N(LIST, a, b);
}
static Cell *items_tail;
static void append_item(Cell *item) {
  if (!item) return;
  program_list = program_list ? N(LIST, program_list, item) : item;
  (void)items_tail;
}
static void check_function_name(Cell *sym);
static void note_function(Cell *f);
%}

%define api.token.prefix {TK_}
%define api.value.type {Cell *}

%token PARAM 257 ARRAY 258 FUNC 259 FIELD 260 IN 261 INDEX 262 CONCAT 263 NOT 264
%token AND 265 OR 266 POW 267 COND 268 EQ 269 NE 270 GE 271 LE 272 GT 273 LT 274
%token ADD 275 SUB 276 MUL 277 DIV 278 MOD 279 POSTINC 280 POSTDEC 281 PREINC 282
%token PREDEC 283 GETLINE 284 BUILTIN_CALL 285 REGEX 286 MATCH 287 NOMATCH 288
%token ASSIGN 289 PRINT 290 PRINTF 291 EXIT 292 RETURN 293 BREAK 294 CONTINUE 295
%token NEXT 296 DELETE 297 WHILE 298 DO 299 FOR 300 FORIN 301 IF 302 CONST 303
%token NAME 304 BUILTIN 305 FUNCTION 306 BEGIN 307 END 308 ELSE 310 PACT 311
%token DOT 312 CALL 313 KEYWORD 314 PIPE_CMD 316
%token BAR 317 CARET 318 LTCH 319 GTCH 320 PLUS 321 MINUS 322 STAR 323 SLASH 324
%token PERCENT 325 BANG 326 DOLLAR 327 LBRACKET 328 RBRACKET 329 LPAREN 330
%token RPAREN 331 SEMI 332 LBRACE 333 RBRACE 334
%token LIST 335 PIPE_OUT 336 OUT 337 APPEND 338
%token ADD_ASSIGN 339 SUB_ASSIGN 340 MUL_ASSIGN 341 DIV_ASSIGN 342 MOD_ASSIGN 343
%token POW_ASSIGN 344 COLON 345 RE_BODY 348

/* Lowest first. LOWEST resolves, toward shifting, the choices between a
   name or value already read and a token that continues it: "(" after a
   name or built-in (a call), "in" after the variable of a for-in head, "<"
   after getline (its file), and assignment or increment after an lvalue. */
%precedence LOWEST
%precedence ELSE
%precedence BAR
%precedence ASSIGN ADD_ASSIGN SUB_ASSIGN MUL_ASSIGN DIV_ASSIGN MOD_ASSIGN POW_ASSIGN
%right COND COLON
%left OR
%left AND
%precedence IN
%left MATCH NOMATCH
%left EQ NE GE LE GTCH LTCH
%left CONCAT
%left PLUS MINUS
%left STAR SLASH PERCENT
%precedence UNARY
%right POW
%precedence POSTINC POSTDEC

%start program

%%

program: item_seq { program_list = normalize_lists(program_list); }
  ;

item_seq: item { append_item($1); }
  | item_seq SEMI item { append_item($3); }
  ;

item: pattern { $$ = N(PACT, $1, N(PRINT, nullptr, nullptr)); lex_begin_depth = 0; }
  | %empty { $$ = nullptr; }
  | LBRACE statement_list RBRACE { $$ = N(PACT, nullptr, $2); ++items_need_input; }
  | pattern LBRACE statement_list RBRACE { $$ = N(PACT, $1, $3); lex_begin_depth = 0; }
  | FUNCTION FUNC { fatal("3939##function \"%S\" redefined", $2->name); }
  | FUNCTION NAME fname_mark LPAREN opt_param_list RPAREN params_end_mark
    LBRACE statement_list body_end_mark RBRACE {
      $2->body = N(FUNCTION, normalize_lists($5), normalize_lists($9));
      note_function($2);
      $$ = nullptr;
    }
  ;

fname_mark: %empty {
      Cell *sym = $0;
      check_function_name(sym);
      sym->kind = FUNC;
      sym->flags = 0;
      sym->body = nullptr;
      lex_param_mode = 1;
      $$ = nullptr;
    }
  ;
params_end_mark: %empty { lex_param_mode = 0; $$ = nullptr; }
  ;
body_end_mark: %empty { unbind_params($-4); $$ = nullptr; }
  ;

pattern: simple_pattern
  | expr LIST expr { $$ = N(LIST, $1, $3); ++items_need_input; }
  ;

simple_pattern: expr { ++items_need_input; }
  | BEGIN { $$ = N(BEGIN, nullptr, nullptr); lex_begin_depth = 1; }
  | END { $$ = N(END, nullptr, nullptr); ++items_need_input; }
  ;

statement_list: statement
  | statement_list statement { $$ = join($1, $2); }
  ;

statement: LBRACE statement_list RBRACE { $$ = $2; }
  | SEMI { $$ = nullptr; }
  | expr SEMI
  | PRINT opt_expr_list output SEMI { $$ = N(PRINT, $2, $3); }
  | PRINT LPAREN expr_list2 RPAREN output SEMI { $$ = N(PRINT, $3, $5); }
  | PRINTF expr_list output SEMI { $$ = N(PRINTF, $2, $3); }
  | PRINTF LPAREN expr_list2 RPAREN output SEMI { $$ = N(PRINTF, $3, $5); }
  | EXIT opt_expr SEMI { $$ = N(EXIT, $2, nullptr); }
  | RETURN opt_expr SEMI { $$ = N(RETURN, $2, nullptr); }
  | DELETE lvalue SEMI { $$ = N(DELETE, $2, nullptr); }
  | NEXT SEMI { $$ = N(NEXT, nullptr, nullptr); }
  | BREAK SEMI { $$ = N(BREAK, nullptr, nullptr); }
  | CONTINUE SEMI { $$ = N(CONTINUE, nullptr, nullptr); }
  | IF LPAREN expr RPAREN statement %prec LOWEST { $$ = N(IF, $3, N(ELSE, $5, nullptr)); }
  | IF LPAREN expr RPAREN statement ELSE statement { $$ = N(IF, $3, N(ELSE, $5, $7)); }
  | WHILE LPAREN expr RPAREN statement { $$ = N(WHILE, $3, $5); }
  | DO statement WHILE LPAREN expr RPAREN { $$ = N(DO, $5, $2); }
  | FOR LPAREN var IN var RPAREN statement {
      Cell *s = $7;
      if (s && s->kind == DELETE && s->left && s->left->kind == INDEX && s->left->left == $5 &&
          s->left->right == $3)
        $$ = N(DELETE, $5, nullptr);
      else
        $$ = N(FORIN, N(IN, $3, $5), $7);
    }
  | FOR LPAREN opt_expr SEMI opt_expr SEMI opt_expr RPAREN statement {
      $$ = N(FOR, N(LIST, $3, N(LIST, $5, $7)), $9);
    }
  ;

output: %empty { $$ = nullptr; }
  | OUT expr { $$ = N(OUT, $2, nullptr); }
  | APPEND expr { $$ = N(APPEND, $2, nullptr); }
  | PIPE_OUT expr { $$ = N(PIPE_OUT, $2, nullptr); }
  ;

expr: expr PLUS expr { $$ = N(ADD, $1, $3); }
  | expr MINUS expr { $$ = N(SUB, $1, $3); }
  | expr STAR expr { $$ = N(MUL, $1, $3); }
  | expr SLASH expr { $$ = N(DIV, $1, $3); }
  | expr PERCENT expr { $$ = N(MOD, $1, $3); }
  | expr POW expr { $$ = N(POW, $1, $3); }
  | expr AND expr { $$ = N(AND, $1, $3); }
  | expr OR expr { $$ = N(OR, $1, $3); }
  | expr EQ expr { $$ = N(EQ, $1, $3); }
  | expr NE expr { $$ = N(NE, $1, $3); }
  | expr GTCH expr { $$ = N(GT, $1, $3); }
  | expr LTCH expr { $$ = N(LT, $1, $3); }
  | expr GE expr { $$ = N(GE, $1, $3); }
  | expr LE expr { $$ = N(LE, $1, $3); }
  | expr MATCH expr { $$ = N(MATCH, $1, $3); }
  | expr NOMATCH expr { $$ = N(NOMATCH, $1, $3); }
  | expr CONCAT expr { $$ = N(CONCAT, $1, $3); }
  | expr COND expr COLON expr { $$ = N(COND, $1, N(COLON, $3, $5)); }
  | lvalue ASSIGN expr { $$ = N(ASSIGN, $1, $3); }
  | lvalue ADD_ASSIGN expr { $$ = N(ADD_ASSIGN, $1, $3); }
  | lvalue SUB_ASSIGN expr { $$ = N(SUB_ASSIGN, $1, $3); }
  | lvalue MUL_ASSIGN expr { $$ = N(MUL_ASSIGN, $1, $3); }
  | lvalue DIV_ASSIGN expr { $$ = N(DIV_ASSIGN, $1, $3); }
  | lvalue MOD_ASSIGN expr { $$ = N(MOD_ASSIGN, $1, $3); }
  | lvalue POW_ASSIGN expr { $$ = N(POW_ASSIGN, $1, $3); }
  | expr IN var { $$ = N(IN, $3, $1); }
  | LPAREN expr_list2 RPAREN IN var { $$ = N(IN, $5, $2); }
  | lvalue POSTINC { $$ = N(POSTINC, $1, nullptr); }
  | lvalue POSTDEC { $$ = N(POSTDEC, $1, nullptr); }
  | getline_expr
  | primary
  ;

getline_expr: GETLINE opt_lvalue %prec LOWEST { $$ = N(GETLINE, $2, nullptr); }
  | GETLINE opt_lvalue LTCH expr { $$ = N(GETLINE, $2, N(LT, $4, nullptr)); }
  | expr BAR GETLINE opt_lvalue { $$ = N(GETLINE, $4, N(PIPE_CMD, $1, nullptr)); }
  ;

opt_lvalue: %empty { $$ = nullptr; }
  | lvalue
  ;

primary: BANG expr %prec UNARY { $$ = N(NOT, $2, nullptr); }
  | MINUS expr %prec UNARY { $$ = N(SUB, const_zero, $2); }
  | PLUS expr %prec UNARY { $$ = $2; }
  | BUILTIN %prec LOWEST { $$ = N(BUILTIN_CALL, $1, nullptr); }
  | SLASH re_mark RE_BODY SLASH { $$ = $3; }
  | NAME LPAREN opt_expr_list RPAREN call_mark { $$ = N(CALL, $1, $3); }
  | FUNC LPAREN opt_expr_list RPAREN call_mark { $$ = N(CALL, $1, $3); }
  | BUILTIN LPAREN opt_expr_list RPAREN call_mark { $$ = N(BUILTIN_CALL, $1, $3); }
  | POSTINC lvalue { $$ = N(PREINC, $2, nullptr); }
  | POSTDEC lvalue { $$ = N(PREDEC, $2, nullptr); }
  | LPAREN expr RPAREN call_mark { $$ = $2; }
  | lvalue %prec LOWEST
  | CONST
  ;

re_mark: %empty { lex_regex_request = 1; $$ = nullptr; }
  ;
call_mark: %empty { lex_operand_ended = 1; $$ = nullptr; }
  ;

lvalue: var %prec LOWEST
  | var LBRACKET expr_list RBRACKET { $$ = N(INDEX, $1, $3); }
  | DOLLAR primary { $$ = N(FIELD, $2, nullptr); }
  ;

var: NAME %prec LOWEST
  | PARAM
  ;

expr_list: expr
  | expr_list LIST expr { $$ = N(LIST, $1, $3); }
  ;
expr_list2: expr LIST expr { $$ = N(LIST, $1, $3); }
  | expr_list2 LIST expr { $$ = N(LIST, $1, $3); }
  ;
opt_expr_list: %empty { $$ = nullptr; }
  | expr_list
  ;
opt_expr: %empty { $$ = nullptr; }
  | expr
  ;
param_list: var
  | param_list LIST var { $$ = N(LIST, $1, $3); }
  ;
opt_param_list: %empty { $$ = nullptr; }
  | param_list
  ;

%%

Cell *program_list;
int items_need_input;
int parse_done;
Cell *special_vars[16];
Cell **defined_functions;
int ndefined_functions;
static int capdefined_functions;

static void note_function(Cell *f) {
  if (ndefined_functions == capdefined_functions) {
    capdefined_functions = capdefined_functions ? capdefined_functions * 2 : 64;
    defined_functions =
        (Cell **)xrealloc(defined_functions, (size_t)capdefined_functions * sizeof(Cell *));
  }
  defined_functions[ndefined_functions++] = f;
}

static int yylex() {
  int t = next_token();
  yylval = token_value;
  return t;
}

static void yyerror(const char *msg) {
  if (strcmp(msg, "memory exhausted") == 0) fatal("Parser stack overflow");
  if (lex_last_token == BUILTIN || lex_last_token == GETLINE)
    fatal("23##attempt to redefine builtin function");
  fatal("Syntax error");
}

// A special variable is kept in a global that the run loop writes; it
// cannot become a function.
static void check_function_name(Cell *sym) {
  for (Cell *s : special_vars)
    if (s && s == sym) fatal("3939##function \"%S\" redefined", sym->name);
}

int parse_program() {
  permanent_cells = 1;
  int rc = yyparse();
  permanent_cells = 0;
  lex_finish();
  parse_done = 1;
  return rc;
}

Cell *normalize_lists(Cell *node) {
  if (!node || !(node->flags & FNONTOK)) return node;
  if (node->kind == REGEX) return node;
  node->right = normalize_lists(node->right);
  while (node->kind == LIST && node->left && (node->left->flags & FNONTOK) &&
         node->left->kind == LIST) {
    Cell *l = node->left;
    l->right = normalize_lists(l->right);
    // the last link of l's chain
    Cell *last = l;
    while (last->right && (last->right->flags & FNONTOK) && last->right->kind == LIST)
      last = last->right;
    node->left = last->right;
    last->right = node;
    node = l;
  }
  if (node->left && !((node->left->kind == FUNC || node->left->kind == BUILTIN ||
                       node->left->kind == GETLINE) && !(node->left->flags & FNONTOK)))
    node->left = normalize_lists(node->left);
  return node;
}

void unbind_params(Cell *list) {
  if (!list) return;
  if (list->kind == LIST && (list->flags & FNONTOK)) {
    unbind_params(list->left);
    unbind_params(list->right);
  } else if (list->kind == PARAM) {
    hash_remove(list, 0);
  }
}
